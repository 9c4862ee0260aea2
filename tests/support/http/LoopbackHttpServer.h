#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::test {

// One canned answer of the loopback server (loopback_http_server.py beside
// this file): the first route whose method (when set) and path match a
// request answers it. The path is compared without the query.
struct LoopbackRoute {
    std::string method{};  // empty: any
    std::string path{};
    bool prefix = false;  // match every path that starts with `path`
    int status = 200;     // with `redirect`: 302 unless set otherwise
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string redirect{};        // a Location to redirect to
    std::size_t size = 0;          // a generated body of this many bytes instead of `body`
    std::size_t declaredLength = 0;  // a Content-Length above the body's: a truncated answer
    std::size_t chunkSize = 0;     // send the body in pieces of this many bytes…
    int delayMs = 0;               // …this far apart
    bool chunkedAnswer = false;    // send the body chunked, without a length
    bool stall = false;            // take the request and never answer
    bool reset = false;            // take the request and reset the connection
};

// One request as the server logged it, before it answered.
struct LoopbackRequest {
    struct Part {
        std::string name, filename, contentType, body;
    };
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // as UTF-8 (ill-formed bytes replaced)
    std::size_t bodyLength = 0;
    bool chunked = false;
    bool bodyIsJson = false;
    std::vector<Part> parts;  // of a multipart body

    // The value of a header by case-insensitive name; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

struct LoopbackServerOptions {
    // Serve HTTPS with a fresh self-signed certificate for 127.0.0.1;
    // LoopbackHttpServer::caFile() is the file to trust.
    bool tls = false;
};

// The loopback test server: a Python process on 127.0.0.1 with a port of
// its own, started for one test and stopped (by its process id) with this
// object. It also ends by itself when the test process is gone.
//
//   zorv::test::LoopbackHttpServer server({LoopbackRoute{.path = "/feed.json", .body = R"({"version":"1.0.3"})"}});
//   transfer.get({.address = server.url("/feed.json")}, body);
//   EXPECT_EQ(server.requests().at(0).method, "GET");
class LoopbackHttpServer {
public:
    using Options = LoopbackServerOptions;

    // One route alone is written {LoopbackRoute{...}}: a bare {{...}} is
    // ambiguous to the compiler.
    explicit LoopbackHttpServer(std::vector<LoopbackRoute> routes, Options options = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string url(std::string_view path) const;
    // The certificate to trust with Options::tls; empty without.
    std::string caFile() const;

    // Every request logged so far, in arrival order.
    std::vector<LoopbackRequest> requests() const;
    // Waits until at least `count` requests are logged; false when they did
    // not come within `limit` (a generous bound for slow machines).
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // The body a route with `size` sends: "0123456789abcdef" repeated, cut to size.
    static std::string generatedBody(std::size_t size);
    // A loopback port on which nothing listens (bound once, then closed).
    static int closedPort();
    // A fresh folder for a test's files, removed with the server.
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool tls_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zorv::test
