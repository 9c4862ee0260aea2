#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/installer/Installer.h"
#include "src/AudioProcessor/Update/TransferThread.h"
#include "src/AudioProcessor/Update/UpdateTransfer.h"

// Downloads the installer package of an update, names it after the last
// segment of its address, moves it into the user's documents folder and,
// once the package is verified, starts the installer on it.
//
// The creator starts the thread and deletes it only once it has finished.
// Stopping it (stop(), the destructor, or the frame's own stopThread) aborts
// the transfer at once, so the thread always ends by itself and is never
// killed. Every query works from any thread.
class UpdateDownloadThread : public TransferThread {
public:
    // The parts of a run that belong to the system, replaceable for tests.
    struct Seams {
        std::function<juce::File()> documentsFolder;
        zorv::installer::PackageVerifier verify;
        zorv::installer::InstallerLauncher launch;
        // The first move of the package: rename(2), or a stand-in.
        std::function<int(const char* from, const char* to)> rename;

        // The user's documents folder, a verifier that refuses every
        // package, no installer, and the system's rename.
        static Seams system();
    };

    UpdateDownloadThread(const juce::String& packageAddress, const juce::String& downloadPath);
    UpdateDownloadThread(const juce::String& packageAddress, const juce::String& downloadPath, Seams seams);
    ~UpdateDownloadThread() override;

    // Empty until the package is downloaded and named; then the documents
    // folder + "/" + the package's name.
    juce::String getDestinationPath() const;
    // (total, now) of the download.
    std::pair<double, double> getProgress() const { return transfer_.progress(); }
    // Whether the installer was started; `moved` says whether the package
    // reached the documents folder, `error` what went wrong (empty when
    // nothing did).
    bool getResult(bool& moved, juce::String& error) const;

private:
    void run() override;
    void abortTransfers() noexcept override { transfer_.abort(); }

    void finish(std::string error);
    bool movePackage(const std::string& from, const std::string& to, std::string& error);

    const std::string packageAddress_;
    const std::string downloadPath_;
    const Seams seams_;
    zorv::http transfer_;

    mutable std::mutex lock_;  // guards the four below
    std::string destinationPath_;
    std::string error_;
    bool moved_ = false;
    bool installerStarted_ = false;
};

namespace zorv {

// The package's file name from its address: the last segment of the path
// (query and fragment left out) of an HTTP or HTTPS address. Nothing when
// it is not a plain file name (empty, ".", "..", or holding "/", "\",
// ":" or a zero byte), so that no address can name a file outside the
// documents folder.
std::optional<std::string> packageFileName(std::string_view address);

}  // namespace zorv
