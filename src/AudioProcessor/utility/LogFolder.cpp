#include "src/AudioProcessor/utility/LogFolder.h"

#include <juce_core/juce_core.h>

#include "platform/files/PrivateFolder.h"

namespace zorv {

std::filesystem::path logFolderPath() {
    const juce::File temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    return std::filesystem::path(temp.getFullPathName().toStdString()) / "ZORV_FX" / "Log";
}

std::filesystem::path makeLogFolder() {
    const std::filesystem::path folder = logFolderPath();
    files::makeFolders(folder);
    return folder;
}

}  // namespace zorv
