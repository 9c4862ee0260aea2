/*
 * Fetches a package to the download path, moves it under its own name into the documents folder,
 * verifies it there and only then launches the installer. run() goes through these steps in order
 * on the thread and ends early, with a text set through finish(), at the first one that fails or
 * when a stop is noticed. What other threads may ask about is written in short steps under lock_,
 * which is not held during a transfer, move or launch. movePackage tries a rename first and copies
 * only when the two paths lie on different file systems.
 */
#include "src/AudioProcessor/Update/UpdateDownloadThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/crash/SignalHandler.h"
#include "platform/files/WriteAll.h"

namespace fs = std::filesystem;

namespace {

// An installer package is large, and the owner's abort ends a stalled
// download, so there is no time-out; the cap only stops an endless answer
// from filling the disk.
constexpr zorv::http::Limits kPackageLimits{std::chrono::milliseconds(0), std::size_t{2} << 30};
constexpr std::size_t kCopyPiece = 1 << 16;

// This form of strerror_r returns the text's address, which need not be the buffer, so the
// returned pointer is used and not the buffer.
std::string systemError(int number) {
    char buffer[256] = {};
    return ::strerror_r(number, buffer, sizeof buffer);
}

// Removes a file the run made, never a folder or a link's target.
void removeOwnFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        ::unlink(path.c_str());
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

// With these parts a run can download and move a package, but it ends at the verify step with
// moved true and the installer not started.
UpdateDownloadThread::Seams UpdateDownloadThread::Seams::system() {
    return {[] { return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory); },
            &zorv::installer::refuseEveryPackage, &zorv::installer::startNoInstaller, &::rename};
}

UpdateDownloadThread::UpdateDownloadThread(const juce::String& packageAddress, const juce::String& downloadPath)
    : UpdateDownloadThread(packageAddress, downloadPath, Seams::system()) {}

UpdateDownloadThread::UpdateDownloadThread(const juce::String& packageAddress, const juce::String& downloadPath,
                                           Seams seams)
    : TransferThread("UpdateDownloadThread"),
      packageAddress_(packageAddress.toStdString()),
      downloadPath_(downloadPath.toStdString()),
      seams_(std::move(seams)),
      transfer_(kPackageLimits) {}

UpdateDownloadThread::~UpdateDownloadThread() { stop(); }

// The path is set before the move begins, so a non-empty answer does not mean the file is there;
// getResult's `moved` tells that.
juce::String UpdateDownloadThread::getDestinationPath() const {
    std::lock_guard<std::mutex> hold(lock_);
    return juce::String::fromUTF8(destinationPath_.c_str());
}

// run() sets these values in separate steps, so a call during the run may see `moved` true with no
// error and no installer started yet. The answer is final once the thread has ended.
bool UpdateDownloadThread::getResult(bool& moved, juce::String& error) const {
    std::lock_guard<std::mutex> hold(lock_);
    moved = moved_;
    error = juce::String::fromUTF8(error_.c_str());
    return installerStarted_;
}

void UpdateDownloadThread::finish(std::string error) {
    std::lock_guard<std::mutex> hold(lock_);
    error_ = std::move(error);
}

void UpdateDownloadThread::run() {
    const zorv::crash::ThreadCrashStack crashStack;  // a stack overflow here is reported too
    std::string error;
    // A copy, because get() takes a changeable string: without toFile the same parameter receives
    // the body.
    std::string target = downloadPath_;
    if (!transfer_.get(packageAddress_, target, error, true)) {
        removeOwnFile(downloadPath_);
        finish(std::move(error));
        return;
    }

    const std::optional<std::string> name = zorv::packageFileName(packageAddress_);
    if (!name) {
        removeOwnFile(downloadPath_);
        finish("the package address " + packageAddress_ + " names no plain file");
        return;
    }

    const juce::File documents = seams_.documentsFolder();
    documents.createDirectory();
    const std::string destination = documents.getFullPathName().toStdString() + "/" + *name;
    {
        std::lock_guard<std::mutex> hold(lock_);
        destinationPath_ = destination;
    }

    const bool moved = !threadShouldExit() && movePackage(downloadPath_, destination, error);
    {
        std::lock_guard<std::mutex> hold(lock_);
        moved_ = moved;
    }
    // A real error from the move is kept even when a stop was asked for; the stop text is used
    // only when there is no other.
    if (!moved) {
        removeOwnFile(downloadPath_);
        finish(threadShouldExit() && error.empty() ? std::string("the download was stopped") : std::move(error));
        return;
    }
    // From here on the package stays in the documents folder, whether the run is stopped, the
    // check refuses it or the launch fails.
    if (threadShouldExit()) {
        finish("the download was stopped before the installer started");
        return;
    }

    // Nothing downloaded is started without passing the publisher check.
    if (!seams_.verify(destination)) {
        finish("the package " + destination + " could not be verified, so the installer was not started");
        return;
    }
    const bool started = seams_.launch(destination);
    {
        std::lock_guard<std::mutex> hold(lock_);
        installerStarted_ = started;
    }
    finish(started ? std::string() : "the installer could not be started on " + destination);
}

bool UpdateDownloadThread::movePackage(const std::string& from, const std::string& to, std::string& error) {
    if (samePath(from, to))
        return true;
    // rename replaces an existing file of the name in one step.
    if (seams_.rename(from.c_str(), to.c_str()) == 0)
        return true;
    // errno must still be the one set by the rename above, so nothing may come between. A
    // replacement rename has to set it too: EXDEV leads to the copy, anything else ends the move.
    if (errno != EXDEV) {
        error = "cannot move the package to " + to + ": " + systemError(errno);
        return false;
    }

    // Across file systems: a copy into a temporary file beside the
    // destination, renamed over it once complete, so that an existing
    // package is never left half written.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        error = "cannot read the download " + from + ": " + systemError(errno);
        return false;
    }
    // mkostemp overwrites the six X in place, so the string then holds the real name. Lying beside
    // the destination keeps the final rename within one file system.
    std::string temporary = to + ".part-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        error = "cannot write into " + fs::path(to).parent_path().string() + ": " + systemError(errno);
        ::close(in);
        return false;
    }
    bool copied = ::fchmod(out, 0644) == 0;
    std::vector<char> piece(kCopyPiece);
    while (copied) {
        // Aborting the transfer does not reach this loop, so the exit flag is asked before each
        // piece; at most 64 KiB more are copied after a stop.
        if (threadShouldExit()) {
            copied = false;
            break;
        }
        const ssize_t n = ::read(in, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        copied = n > 0 && zorv::files::writeAll(out, piece.data(), static_cast<std::size_t>(n));
    }
    if (!copied && error.empty() && !threadShouldExit())
        error = "cannot copy the package to " + to + ": " + systemError(errno);
    copied = copied && ::fsync(out) == 0;
    // close stands first so that it runs even after a failed copy; its own failure also counts,
    // since a late write error can appear there.
    copied = ::close(out) == 0 && copied;
    ::close(in);
    // The source is removed only after the new file stands under its final name, so a failure
    // before that leaves the download for run() to clean up.
    if (copied && ::rename(temporary.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (error.empty() && !threadShouldExit())
        error = "cannot replace " + to + ": " + systemError(errno);
    ::unlink(temporary.c_str());
    return false;
}

namespace zorv {

// Example: a path "/dl/Setup.bin?v=2" after the host loses "?v=2" first, and the text after the
// last "/" gives "Setup.bin". Cutting the query first matters, as a "/" inside it would otherwise
// supply the name. Percent escapes are not decoded.
std::optional<std::string> packageFileName(std::string_view address) {
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::nullopt;
    std::string scheme(address.substr(0, schemeEnd));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    std::string_view rest = address.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t pathStart = rest.find('/');
    if (pathStart == std::string_view::npos)
        return std::nullopt;
    const std::string_view path = rest.substr(pathStart);
    const std::string_view name = path.substr(path.rfind('/') + 1);
    // The length is given because the zero byte would otherwise end the set after three
    // characters.
    constexpr std::string_view kForbidden("/\\:\0", 4);
    if (name.empty() || name == "." || name == ".." || name.find_first_of(kForbidden) != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

}  // namespace zorv
