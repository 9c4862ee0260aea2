#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/HttpTransfer.h"
#include "platform/http/ServiceSettings.h"

// The pieces behind the page's update check and download: the transfer
// class `http`, the three-number version `_version` with the update rule,
// and the update feed. (Both classes live in namespace zorv: a global name
// starting with an underscore is the compiler's.)
namespace zorv {

// One transfer at a time, with its progress readable from any thread.
class http {
public:
    struct Limits {
        std::chrono::milliseconds timeout{30000};  // zero: none, only abort() ends it
        std::size_t bodyCap = net::kDefaultBodyCap;
    };

    http();
    explicit http(Limits limits);

    // One GET of `address`. Without `toFile` the body is appended to
    // `target`; with it `target` is a file path, and the file (created, or
    // emptied) receives the body. Success empties `error`; failure sets it
    // to what failed (libcurl's description for a transport error, or the
    // file it could not write, or the HTTP status outside 2xx).
    bool get(const std::string& address, std::string& target, std::string& error, bool toFile);

    // (total, now): the bytes announced and received so far.
    std::pair<double, double> progress() const { return progress_.read(); }

    // Ends the running transfer and every later one; any thread.
    void abort() noexcept { transfer_.abort(); }

private:
    Limits limits_;
    net::Transfer transfer_;
    net::Progress progress_;
};

// A version text read as three numbers: a decimal integer, then twice one
// character skipped (whatever it is) and a decimal integer. A number that
// cannot be read, or overflows, is 0 and so are all after it: "1.1" is
// 1, 1, 0 and "v1.2.3" is 0, 0, 0.
class _version {
public:
    explicit _version(std::string_view text);

    int number(int index) const { return index >= 0 && index < 3 ? numbers_[index] : 0; }
    // The first pair of numbers that differs decides; equal versions are not less.
    bool lessThan(const _version& other) const;

private:
    int numbers_[3] = {0, 0, 0};
};

// The version the update rule compares with the feed's: a constant of the
// program, not its module version.
inline constexpr const char* kProgramVersion = "1.0.2";

// The update feed: {"version": "a.b.c", "url": "<installer package>"}; other keys are ignored.
struct UpdateFeed {
    std::string version;
    std::string url;
};

// The feed in an answer; nothing when it is not a JSON object or "version"
// or "url" is missing or not a text (then there is no update).
std::optional<UpdateFeed> parseUpdateFeed(std::string_view answer);

// Whether the feed offers a newer version than this program's.
bool isUpdateAvailable(const UpdateFeed& feed);

// The feed's address from the service settings: empty when unset (the
// check is off), and HTTPS when the address names no protocol.
std::string updateFeedAddress(const net::ServiceSettings& settings);

}  // namespace zorv
