/*
 * Builds the product's paths by joining strings, and reads or replaces whole files. The path
 * getters compute text from two roots, the documents folder and the install folder's HTML
 * subfolder, without checking that the result exists. Replacing a file takes two steps, a
 * temporary file from writeTemporaryBeside and then a rename, so a reader opening the target finds
 * either the old content or the new. No state is kept between calls, and the file helpers report
 * failure as false.
 */
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/documents/DocumentsFolder.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"
#include "src/AudioProcessor/utility/InstallFolder.h"

namespace {

std::string htmlFolder() { return appendPathComponent(findPluginPackMainFolder(), "HTML"); }

}  // namespace

std::string getProductDataFolder() {
    return appendPathComponent(zorv::documents::documentsFolder(), zorv::kProductDataFolderName);
}

std::string getBackupFolder() {
    return appendPathComponent(zorv::documents::documentsFolder(), zorv::kBackupFolderPrefix + makeUuidString());
}

// getFactoryAppModelFile builds the same file name in the factory folder; change the pattern in
// both, or a module's own file and its factory file no longer share a name.
std::string getAppModelFilePath(const std::string& module) {
    return appendPathComponent(getProductDataFolder(), "appModel_" + module + ".json");
}

std::string getHtmlFactoryDefaultAmpsFolder() { return appendPathComponent(htmlFolder(), "FactoryDefaultAmps"); }

std::string getHtmlFactoryDefaultDistortionsFolder() {
    return appendPathComponent(htmlFolder(), "FactoryDefaultDistortions");
}

std::string getFactoryDefaultLocalPresetsFolder() {
    return appendPathComponent(htmlFolder(), "FactoryDefaultLocalPresets");
}

std::string getFactoryAppModelFile(const std::string& module) {
    return appendPathComponent(getFactoryDefaultLocalPresetsFolder(), "appModel_" + module + ".json");
}

std::string getDefaultAppModelFile() { return appendPathComponent(htmlFolder(), "defaultAppModel.json"); }

std::string appendPathComponent(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string makeUuidString() {
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // No kernel source (a very old kernel or a seccomp filter): the
            // library's device still gives names that do not repeat.
            std::random_device device;
            for (; filled < sizeof bytes; ++filled)
                bytes[filled] = static_cast<uint8_t>(device());
        }
    }
    // 32 digits, 4 hyphens and the terminating zero make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// stat follows links, so a link whose target is gone counts as missing, as does a path whose
// parent folder may not be searched.
bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool readFileToString(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The check is made on the open descriptor, so it concerns the very file that is read; a
    // folder can be opened read-only but is refused here.
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string text;
    if (ok)
        text.reserve(static_cast<size_t>(info.st_size));
    // The loop runs until read gives 0; the size from fstat only sets the reservation, so a file
    // that grows meanwhile is still read to its end.
    char chunk[65536];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<size_t>(got));
        else if (got == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);
    if (ok)
        out.swap(text);
    return ok;
}

bool replaceFileContents(const std::string& path, const std::string& bytes) {
    if (path.empty() || path.back() == '/')
        return false;
    const std::string temporary = writeTemporaryBeside(path, bytes);
    if (temporary.empty())
        return false;
    if (::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}
