#pragma once

#include <filesystem>
#include <string>

namespace zorv::files {

// Makes the folder and every missing parent, each new one with mode 0700;
// folders that exist already are left as they are. True when the folder
// exists afterwards.
bool makeFolders(const std::filesystem::path& folder);

// An open handle on a folder that no other user can change: a real folder
// (not a symbolic link), owned by the effective user and writable by nobody
// else. Files are opened relative to the handle, so a folder that another
// user swaps or links in after the check never receives our writes.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes the folder when it is missing (makeFolders), then opens and
    // checks it. A folder that fails the check gives a closed handle and
    // `why` says what is wrong with it.
    static PrivateFolder open(const std::filesystem::path& folder, std::string& why);

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    // Opens a file of the folder with the given open(2) flags, never through
    // a link, closed on exec, and made with mode 0600 when O_CREAT creates
    // it. The file descriptor, or -1.
    int openFile(const std::string& name, int flags) const;
    bool renameFile(const std::string& from, const std::string& to) const;
    void removeFile(const std::string& name) const;

private:
    PrivateFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void close();

    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace zorv::files
