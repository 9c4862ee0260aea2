#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorv::test {

// A runtime folder of its own for a test ($XDG_RUNTIME_DIR, where the
// interprocess sockets live): a new private temporary folder while the scope
// lives, removed afterwards, and the variable put back. Make it before any
// thread that reads the environment starts, and let those threads end before
// it goes. Child processes started meanwhile inherit it.
class TempRuntimeFolder {
public:
    TempRuntimeFolder() {
        if (const char* before = ::getenv("XDG_RUNTIME_DIR"))
            previous_ = before;
        std::string pattern = "/tmp/zorv-run-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary runtime folder");
        path_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~TempRuntimeFolder() {
        if (previous_)
            ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempRuntimeFolder(const TempRuntimeFolder&) = delete;
    TempRuntimeFolder& operator=(const TempRuntimeFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the sockets go: the program's folder inside it.
    std::filesystem::path socketFolder() const { return path_ / "zorv-fx"; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace zorv::test
