#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The HTTP layer: one transfer at a time per `Transfer`, over libcurl.
//
//   zorv::net::Transfer transfer;
//   zorv::net::Request request{.address = "https://example.org/feed.json"};
//   std::string body;
//   if (const auto result = transfer.get(request, body); !result)
//       log(result.error);
//
// Every transfer allows only HTTP and HTTPS (also on redirects), follows at
// most 10 redirects, verifies certificate and host name, never goes through
// a proxy for a loopback host, and has the time-out and the body cap of its
// request. A final status outside 2xx is a failure unless the request turns
// that off. `abort()` from any thread ends the running transfer within
// milliseconds, also while it resolves a name or waits for a stalled server,
// so that a thread owner never has to kill a thread stuck in a transfer.
namespace zorv::net {

// Sets up libcurl's global state once per process (thread-safe); a
// `Transfer` calls it itself. It is never cleaned up: other threads may
// still transfer.
void initialiseOnce();

// Percent-escapes a text for a URL as libcurl does: every byte but letters,
// digits and "-", ".", "_", "~" becomes %XX.
std::string escape(std::string_view text);

// Bytes announced and received by the running or last transfer, written by
// the transferring thread and read from any thread without a lock.
struct Progress {
    std::atomic<double> total{0.0};  // announced length; 0 until known
    std::atomic<double> now{0.0};    // received so far

    std::pair<double, double> read() const {
        return {total.load(std::memory_order_relaxed), now.load(std::memory_order_relaxed)};
    }
};

// A text answer stops here unless the request says otherwise.
inline constexpr std::size_t kDefaultBodyCap = std::size_t{1} << 20;

struct Request {
    std::string address{};
    // Whole header lines, "Name: value".
    std::vector<std::string> headers{};
    // For the whole transfer; zero means none (the owner's abort ends it).
    std::chrono::milliseconds timeout{30000};
    // For the connection alone; zero leaves libcurl's own (300 s).
    std::chrono::milliseconds connectTimeout{0};
    // Most bytes of the answer's body; zero means no limit.
    std::size_t bodyCap = kDefaultBodyCap;
    // With a cap: the bytes past it are dropped and the transfer goes on,
    // instead of failing (for services whose answer only matters by status).
    bool dropPastBodyCap = false;
    // A final status outside 2xx fails the transfer (400 and above with
    // libcurl's text, others with a text naming the status).
    bool failOnHttpStatus = true;
    // A PEM file of certificate authorities to trust instead of the
    // system's (tests, private services); empty for the system's.
    std::string caFile{};
    // Written during the transfer when given; reset to 0 at its start.
    Progress* progress = nullptr;
};

struct Result {
    bool ok = false;
    // libcurl's result code (0 when the transfer ran without transport error).
    int code = 0;
    // The final HTTP status, 0 when none arrived.
    long status = 0;
    // Empty on success; else what failed, for the user and the log.
    std::string error;

    explicit operator bool() const { return ok; }
};

// One part of a multipart form: a field, or a file when `fileName` is set.
struct FormPart {
    std::string name{};
    std::string value{};        // the field's text or the file's bytes
    std::string fileName{};     // empty: a plain field
    std::string contentType{};  // of a file; empty: application/octet-stream
};

class Transfer {
public:
    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // GET; the body is appended to `body`. On failure `body` is as it was.
    Result get(const Request& request, std::string& body);
    // GET into a file: opened as raw bytes (created with mode 0644 or
    // emptied, never through a symbolic link) before the transfer, flushed
    // and closed at its end. A file that cannot be opened fails with a text
    // naming it and sends nothing; a failed transfer leaves what arrived.
    Result getToFile(const Request& request, const std::string& path);
    // POST of `body` as it stands; the answer's body goes to `answer` when given.
    Result post(const Request& request, std::string_view body, std::string* answer = nullptr);
    // POST of a multipart/form-data body made of the parts, in their order.
    Result postForm(const Request& request, const std::vector<FormPart>& parts, std::string* answer = nullptr);
    // PUT of `body` streamed by a read callback without a declared length,
    // so that it travels in chunked transfer encoding.
    Result putStreamed(const Request& request, std::string_view body, std::string* answer = nullptr);

    // Ends the running transfer and every later one on this object with a
    // failure. Callable from any thread, also before or after a transfer.
    void abort() noexcept;
    bool aborted() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zorv::net
