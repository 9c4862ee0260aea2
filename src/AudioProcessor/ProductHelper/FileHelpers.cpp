#include "src/AudioProcessor/ProductHelper/FileHelpers.h"

#include <fcntl.h>
#include <json/writer.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files/WriteAll.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace fs = std::filesystem;

namespace {

bool renameWithFlags(const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
}

// Puts the finished copy at the destination. An existing destination is
// exchanged with the copy in one step where the file system can, else moved
// aside first and moved back when the copy cannot take its place; what was
// there before is deleted only once the copy stands.
bool placeCopy(const std::string& copy, const std::string& destination) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(destination, ec)))
        return renameWithFlags(copy, destination, RENAME_NOREPLACE);
    if (renameWithFlags(copy, destination, RENAME_EXCHANGE)) {
        fs::remove_all(copy, ec);  // now the old folder
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const std::string aside = destination + ".old-" + makeUuidString();
    if (!renameWithFlags(destination, aside, RENAME_NOREPLACE))
        return false;
    if (!renameWithFlags(copy, destination, RENAME_NOREPLACE)) {
        renameWithFlags(aside, destination, RENAME_NOREPLACE);
        return false;
    }
    fs::remove_all(aside, ec);
    return true;
}

}  // namespace

bool isPlainPathComponent(std::string_view name) noexcept {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? std::string() : appendPathComponent(folder, name);
}

std::vector<std::string> listSubfolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            names.push_back(it->path().filename().string());
    }
    // char_traits<char> compares as unsigned bytes: the order of memcmp.
    std::sort(names.begin(), names.end());
    return names;
}

bool createFolder(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool copyFileIfPresent(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    std::string bytes;
    return readFileToString(source, bytes) && replaceFileContents(target, bytes);
}

void copyMissingSubfolders(const std::string& source, const std::string& target, bool overwrite) {
    if (!createFolder(target))
        return;
    for (const std::string& name : listSubfolderNames(source)) {
        const std::string destination = appendPathComponent(target, name);
        std::error_code ec;
        if (!overwrite && fs::exists(fs::symlink_status(destination, ec)))
            continue;
        // Copied beside the destination first, on the same file system, so
        // a half-made copy never stands under the module's name.
        const std::string copy = destination + ".tmp-" + makeUuidString();
        fs::copy(appendPathComponent(source, name), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 ec);
        if (ec || !placeCopy(copy, destination)) {
            const std::string reason = ec ? ec.message() : std::string(std::strerror(errno));
            qzLog(__FILE__, __LINE__, "[ERROR] Cannot copy the folder %s to %s: %s", name.c_str(), target.c_str(),
                  reason.c_str());
            fs::remove_all(copy, ec);
        }
    }
}

bool deleteRecursively(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    std::error_code statusError;
    return !fs::exists(fs::symlink_status(path, statusError));
}

std::string writeTemporaryBeside(const std::string& target, const std::string& bytes) {
    if (target.empty() || target.back() == '/')
        return "";
    const std::string temporary = StagedFiles::temporaryNameFor(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return "";
    bool ok = zorv::files::writeAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        return temporary;
    ::unlink(temporary.c_str());
    return "";
}

std::string styledJsonFileText(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value);
}

bool writeJsonFile(const Json::Value& value, const std::string& path) {
    return replaceFileContents(path, styledJsonFileText(value));
}

bool writeNewlineFile(const std::string& path) { return replaceFileContents(path, "\n"); }

StagedFiles::~StagedFiles() { discard(); }

std::string StagedFiles::temporaryNameFor(const std::string& target) { return target + ".tmp-" + makeUuidString(); }

bool StagedFiles::stage(const std::string& target, const std::string& bytes) {
    const std::string temporary = writeTemporaryBeside(target, bytes);
    if (temporary.empty()) {
        failed_ = true;
        return false;
    }
    entries_.push_back({target, temporary});
    return true;
}

void StagedFiles::adopt(const std::string& target, const std::string& temporary) {
    entries_.push_back({target, temporary});
}

bool StagedFiles::commit() {
    // A folder (or anything but a file) standing where a file goes fails the
    // save before anything is changed.
    for (const Entry& entry : entries_) {
        struct stat info {};
        if (::lstat(entry.target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            failed_ = true;
    }
    if (failed_) {
        discard();
        return false;
    }
    // The old content of each target stays reachable under a second name
    // until every rename is done, so a failure part-way can put it back.
    struct Done {
        std::string target;
        std::string kept;  // "" when the target is new, or could not be kept
        bool existed;
    };
    std::vector<Done> done;
    bool ok = true;
    for (const Entry& entry : entries_) {
        const bool existed = fileExists(entry.target);
        std::string kept;
        if (existed) {
            kept = entry.target + ".old-" + makeUuidString();
            // A file system without hard links: the rename still replaces
            // the file in one step, only without the way back.
            if (::link(entry.target.c_str(), kept.c_str()) != 0)
                kept.clear();
        }
        if (::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) {
            if (!kept.empty())
                ::unlink(kept.c_str());
            ok = false;
            break;
        }
        done.push_back({entry.target, kept, existed});
    }
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (ok) {
            if (!it->kept.empty())
                ::unlink(it->kept.c_str());
        } else if (!it->kept.empty()) {
            ::rename(it->kept.c_str(), it->target.c_str());
        } else if (!it->existed) {
            ::unlink(it->target.c_str());
        }
    }
    if (ok)
        entries_.clear();
    discard();
    return ok;
}

void StagedFiles::discard() noexcept {
    for (const Entry& entry : entries_)
        ::unlink(entry.temporary.c_str());
    entries_.clear();
    failed_ = false;
}
