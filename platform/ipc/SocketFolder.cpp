#include "platform/ipc/SocketFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zorv::ipc {

namespace {

// "@" + 16 + "-" + 8 + "-" + 8 hexadecimal digits.
constexpr std::size_t kSuffixBytes = 35;
// A server binds "~<file name>" first and renames it once it listens, so a
// client never finds a file that refuses because its server is not ready.
constexpr std::size_t kBindingPrefixBytes = 1;

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || c == '.';
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Only this user may enter or list it.
bool closedToOthers(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR/zorv-fx when that variable is usable, else the per-user
// folder under the temporary one.
std::string chooseFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && closedToOthers(info) && ::access(runtime, W_OK | X_OK) == 0)
            return std::string(runtime) + "/zorv-fx";
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    return base + "/zorv-fx-" + std::to_string(::geteuid());
}

}  // namespace

std::optional<std::string> encodePipeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(name.size());
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (keptAsIs(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

std::optional<SocketFolder> openSocketFolder(bool create, std::string& why) {
    why.clear();
    const std::string path = chooseFolder();
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "the socket folder " + path + " cannot be made (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            why = "the socket folder " + path + " is a symbolic link";
        else
            why = "the socket folder " + path + " cannot be opened (" + std::strerror(error) + ")";
        return std::nullopt;
    }
    SocketFolder folder{OwnedFd(fd), path};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = "the socket folder " + path + " cannot be checked";
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        why = "the socket folder " + path + " belongs to user " + std::to_string(info.st_uid) + ", not to us";
        return std::nullopt;
    }
    if (!closedToOthers(info)) {
        why = "the socket folder " + path + " is open to other users";
        return std::nullopt;
    }
    return folder;
}

std::string socketFilePrefix(const std::string& encoded) { return encoded + "@"; }

bool isSocketFileOf(std::string_view fileName, std::string_view prefix) {
    if (fileName.size() != prefix.size() + kSuffixBytes - 1 || fileName.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view suffix = fileName.substr(prefix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const bool dash = i == 16 || i == 25;
        if (dash ? suffix[i] != '-' : !isLowerHex(suffix[i]))
            return false;
    }
    return true;
}

std::string newSocketFileName(const std::string& encoded) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long nanoseconds =
        static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(now.tv_nsec);
    char suffix[kSuffixBytes + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx-%08x-%08x", nanoseconds, static_cast<unsigned>(::getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed));
    return socketFilePrefix(encoded) + suffix;
}

bool fitsSocketAddress(const std::string& folder, const std::string& encoded) {
    return folder.size() + 1 + kBindingPrefixBytes + encoded.size() + kSuffixBytes <= kMaxSocketPathBytes;
}

}  // namespace zorv::ipc
