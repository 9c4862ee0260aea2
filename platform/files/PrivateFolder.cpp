/*
 * Creates folders and holds one open as a descriptor once its type, owner and mode have been
 * checked. open() makes the folder, looks at it by name, then judges the opened descriptor, and
 * the file operations go through that descriptor instead of the path. The object owns the
 * descriptor, -1 means closed, and on a closed object those operations do nothing or report
 * failure.
 */
#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorv::files {

namespace fs = std::filesystem;

bool makeFolders(const fs::path& folder) {
    if (folder.empty())
        return false;
    fs::path prefix;
    // /a/b is made as /, /a and /a/b. EEXIST also comes back for a plain file, so the stat below
    // has the last word.
    for (const fs::path& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

PrivateFolder::~PrivateFolder() { close(); }

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    // The source gives up the descriptor, or both destructors would close the same number.
    other.fd_ = -1;
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    // Moving onto itself must skip close(), which would lose the descriptor.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void PrivateFolder::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// Whether a folder's status lets only us change it; otherwise why not.
bool onlyOurs(const struct stat& info, std::string& why) {
    if (!S_ISDIR(info.st_mode)) {
        why = "is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        why = "belongs to user " + std::to_string(info.st_uid) + ", not to us";
        return false;
    }
    // 0755 passes; 0775 fails because the group bit 0020 is set.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "is writable by other users";
        return false;
    }
    return true;
}

}  // namespace

PrivateFolder PrivateFolder::open(const fs::path& folder, std::string& why) {
    why.clear();
    if (folder.empty()) {
        why = "no folder given";
        return {};
    }
    makeFolders(folder);
    const std::string name = "the folder " + folder.string() + " ";

    // lstat first only to name the fault; the check that counts is on the
    // opened handle below.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        why = name + "cannot be made (" + std::strerror(errno) + ")";
        return {};
    }
    if (S_ISLNK(info.st_mode)) {
        why = name + "is a symbolic link";
        return {};
    }
    // O_NOFOLLOW refuses a link put in place since the lstat, and O_DIRECTORY refuses a plain
    // file.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = name + "cannot be opened (" + std::strerror(errno) + ")";
        return {};
    }
    std::string fault;
    if (::fstat(fd, &info) != 0 || !onlyOurs(info, fault)) {
        // The fault is still empty only when fstat itself failed.
        why = name + (fault.empty() ? "cannot be checked" : fault);
        ::close(fd);
        return {};
    }
    return PrivateFolder(fd, folder);
}

int PrivateFolder::openFile(const std::string& name, int flags) const {
    if (fd_ < 0)
        return -1;
    int fd;
    do {
        fd = ::openat(fd_, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Both names are resolved in the same open folder.
bool PrivateFolder::renameFile(const std::string& from, const std::string& to) const {
    return fd_ >= 0 && ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

void PrivateFolder::removeFile(const std::string& name) const {
    if (fd_ >= 0)
        ::unlinkat(fd_, name.c_str(), 0);
}

}  // namespace zorv::files
