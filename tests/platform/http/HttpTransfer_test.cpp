/*
 * Drives Transfer against a loopback HTTP server and compares what the caller gets with what the
 * server logged. The requests cover plain and file downloads, posts, streamed puts and forms,
 * along with redirects, size caps, aborts, time-outs, proxies and certificates. A Result acts as a
 * truth value and carries the status and an error text. The server's request log shows whether a
 * request was sent at all and in which form, so several tests count its entries.
 */
#include "platform/http/HttpTransfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/http/LoopbackHttpServer.h"

using zorv::net::Request;
using zorv::net::Result;
using zorv::net::Transfer;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;

namespace {

std::string fileText(const std::filesystem::path& path) {
    // Binary mode and the stream buffer copy keep the bytes as they are; a file that cannot be
    // opened gives an empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(HttpTransfer, TextAndFileBodiesArriveWholeWithProgress) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/text", .body = "hello"}, {.path = "/big", .size = 300000}});
    Transfer transfer;
    zorv::net::Progress progress;

    // A body that is not empty at the start shows that get adds to it and does not replace it.
    std::string text = "kept:";
    ASSERT_TRUE(transfer.get({.address = server.url("/text"), .progress = &progress}, text));
    EXPECT_EQ(text, "kept:hello");  // appended

    const std::filesystem::path file = server.folder() / "download.bin";
    // The old content is there to show that the file is cut before the download is written; a
    // leftover tail would make the comparison below fail.
    std::ofstream(file) << "an older and much longer content that must go";
    const Result result = transfer.getToFile({.address = server.url("/big"), .progress = &progress}, file.string());
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(fileText(file), LoopbackHttpServer::generatedBody(300000));
    // The same progress object served the earlier 5-byte transfer too, so the pair must describe
    // the latest transfer alone: 300000 bytes done of 300000.
    EXPECT_EQ(progress.read(), std::make_pair(300000.0, 300000.0));
}

TEST(HttpTransfer, FollowsRedirects) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/old", .redirect = "/new"}, {.path = "/new", .body = "moved here"}});
    Transfer transfer;
    std::string body;
    ASSERT_TRUE(transfer.get({.address = server.url("/old")}, body));
    EXPECT_EQ(body, "moved here");
    // The server logs both hops, the request for /old and the one for /new.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpTransfer, FailuresAnswerFalseWithATextAndLeaveTheBody) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/x";
    // The two huge answers are 1048577 bytes, one past the cap that applies when the request names
    // none. The first can be refused by its announced length. The chunked one announces nothing,
    // so its excess only shows while the data arrives.
    LoopbackHttpServer server({
        {.path = "/short", .body = "only this", .declaredLength = 1000},
        {.path = "/to-file", .redirect = "file:///etc/passwd"},
        {.path = "/to-ftp", .redirect = "ftp://127.0.0.1/x"},
        {.path = "/missing", .status = 404, .body = "<html>not found</html>"},
        {.path = "/broken", .status = 500, .body = "oops"},
        {.path = "/unchanged", .status = 304},
        {.path = "/loop", .redirect = "/loop"},
        {.path = "/reset", .reset = true},
        {.path = "/huge", .size = (1u << 20) + 1},
        {.path = "/huge-unannounced", .size = (1u << 20) + 1, .chunkedAnswer = true},
    });
    // An error is matched by a part of its text. A 304 is no HTTP error status, yet it has to fail
    // here as well, with a text of its own.
    const struct {
        std::string address;
        std::string error;  // part of the expected text; empty: any
    } cases[] = {
        {refused, "connect"},
        {server.url("/short"), "partial"},
        {server.url("/to-file"), "protocol"},
        {server.url("/to-ftp"), "protocol"},
        {server.url("/missing"), "HTTP response code said error"},
        {server.url("/broken"), "HTTP response code said error"},
        {server.url("/unchanged"), "status 304"},
        {server.url("/loop"), "redirects"},
        {server.url("/reset"), ""},
        {server.url("/huge"), "longer than 1048576 bytes"},
        {server.url("/huge-unannounced"), "longer than 1048576 bytes"},
        {"file:///etc/passwd", "protocol"},
    };
    // One Transfer serves the whole table, so a failed request must not spoil the ones after it.
    Transfer transfer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The text from before the call must survive even where part of an answer came in, as with
        // /short, which sends 9 of its 1000 declared bytes.
        std::string body = "before";
        const Result result = transfer.get({.address = c.address}, body);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.empty());
        // Searching for an empty text finds it at position 0, so the reset case accepts whatever
        // error text there is.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(body, "before");
    }
    // The loop stopped at 10 redirects: the first request and ten more.
    int loops = 0;
    for (const auto& request : server.requests())
        loops += request.path == "/loop";
    EXPECT_EQ(loops, 11);
}

TEST(HttpTransfer, StatusCheckCanBeTurnedOff) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/missing", .status = 404, .body = "none"}});
    Transfer transfer;
    std::string body;
    // With the check off, a 404 counts as a finished transfer: the caller gets the status and the
    // body and has to judge them itself.
    const Result result = transfer.get({.address = server.url("/missing"), .failOnHttpStatus = false}, body);
    EXPECT_TRUE(result);
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(body, "none");
}

TEST(HttpTransfer, ATargetFileThatCannotBeOpenedIsNamedAndNothingIsSent) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/big", .size = 100}});
    Transfer transfer;
    // The parent folder does not exist, so opening the file fails before the request could go out.
    const std::string missingFolder = (server.folder() / "no folder" / "file.bin").string();
    Result result = transfer.getToFile({.address = server.url("/big")}, missingFolder);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(missingFolder), std::string::npos) << result.error;

    // A symbolic link is never followed: the file it points at stays as it was.
    const std::filesystem::path victim = server.folder() / "victim.txt";
    const std::filesystem::path link = server.folder() / "link.bin";
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, link);
    result = transfer.getToFile({.address = server.url("/big")}, link.string());
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(link.string()), std::string::npos) << result.error;
    EXPECT_EQ(fileText(victim), "precious");
    // Covers both attempts above: the target is opened first, so the server never saw a request.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpTransfer, PostSendsTheBodyAndHeaders) {
    LoopbackHttpServer server({LoopbackRoute{.method = "POST", .path = "/records", .status = 201, .body = R"({"id":"7"})"}});
    Transfer transfer;
    std::string answer;
    // The answer goes to the string behind the last argument; the multipart test below leaves that
    // argument out.
    const Result result = transfer.post(
        {.address = server.url("/records"), .headers = {"X-Token: abc", "Content-Type: application/json"}},
        R"({"a":1})", &answer);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(answer, R"({"id":"7"})");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"a":1})");
    // The header was sent as X-Token, so the lookup in the log does not depend on upper or lower
    // case.
    EXPECT_EQ(request.header("x-token"), "abc");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // A body posted this way is not chunked, unlike the streamed put in the next test.
    EXPECT_FALSE(request.chunked);
}

TEST(HttpTransfer, PutStreamsTheBodyChunked) {
    LoopbackHttpServer server({LoopbackRoute{.method = "PUT", .path = "/records/7"}});
    const std::string body = LoopbackHttpServer::generatedBody(70000);  // more than one read of the callback
    Transfer transfer;
    // A streamed body goes out in chunks, so no Content-Length may be sent with it; the log must
    // still put the chunks together to the same 70000 bytes.
    const Result result = transfer.putStreamed({.address = server.url("/records/7"), .headers = {"X-Token: abc"}}, body);
    ASSERT_TRUE(result) << result.error;
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_TRUE(request.chunked);
    EXPECT_FALSE(request.hasHeader("Content-Length"));
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("X-Token"), "abc");
}

TEST(HttpTransfer, MultipartBodiesAreLoggedByPart) {
    LoopbackHttpServer server({LoopbackRoute{.method = "POST", .path = "/upload"}});
    // Two parts with the boundary XyZ. The line break before a boundary line belongs to the
    // boundary, so the first body is "report" without a break at its end.
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\nreport\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nline one\r\n--XyZ--\r\n";
    Transfer transfer;
    ASSERT_TRUE(transfer.post(
        {.address = server.url("/upload"), .headers = {"Content-Type: multipart/form-data; boundary=XyZ"}}, body));
    const auto parts = server.requests().at(0).parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "kind");
    EXPECT_EQ(parts[0].body, "report");
    EXPECT_EQ(parts[1].name, "file");
    EXPECT_EQ(parts[1].filename, "a.txt");
    EXPECT_EQ(parts[1].contentType, "text/plain");
    EXPECT_EQ(parts[1].body, "line one");
}

// A form post: fields and a file with its bytes as they stand; an answer
// past the cap is dropped, not failed, when the request says so.
TEST(HttpTransfer, FormPostsCarryFieldsAndFiles) {
    LoopbackHttpServer server({LoopbackRoute{.method = "POST", .path = "/form", .size = 200000}});
    // The length is given because the text holds a null byte that would end it early: 6 letters,
    // the null, 0xff, a line break of 2 and 16 more characters make 26.
    const std::string bytes("binary\0\xff\r\n--not-a-boundary", 26);
    Transfer transfer;
    std::string answer;
    // The answer has 200000 bytes and the cap is 1000. With dropPastBodyCap the first 1000 are
    // kept, the rest is thrown away and the post still succeeds.
    const Result result = transfer.postForm({.address = server.url("/form"), .bodyCap = 1000, .dropPastBodyCap = true},
                                            {{.name = "Platform", .value = "Linux"},
                                             {.name = "upload", .value = bytes, .fileName = "a b.dmp"},
                                             {.name = "note", .value = "x", .fileName = "n.txt", .contentType = "text/plain"}},
                                            &answer);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(answer, LoopbackHttpServer::generatedBody(1000));
    const auto parts = server.requests().at(0).parts;
    // A field without a file name stays a plain field; one with a file name is sent as a file,
    // with application/octet-stream unless it names a type.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "Platform");
    EXPECT_EQ(parts[0].body, "Linux");
    EXPECT_TRUE(parts[0].filename.empty());
    EXPECT_EQ(parts[1].filename, "a b.dmp");
    EXPECT_EQ(parts[1].contentType, "application/octet-stream");
    // The server's log shows the bytes as UTF-8; the boundary-like text did not end the part.
    EXPECT_EQ(parts[1].body.substr(0, 7), std::string("binary\0", 7));
    // Counted from the end, because the byte 0xff may take more room in the log than it did in the
    // body. The tail is 2 bytes of line break and 16 of text, so 18.
    EXPECT_EQ(parts[1].body.substr(parts[1].body.size() - 18), "\r\n--not-a-boundary");
    EXPECT_EQ(parts[2].contentType, "text/plain");

    // Without the drop the same answer fails as too long.
    EXPECT_FALSE(transfer.postForm({.address = server.url("/form"), .bodyCap = 1000}, {{.name = "a", .value = "b"}}));
}

TEST(HttpTransfer, AbortEndsAStalledTransferAndEveryLaterOne) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/stall", .stall = true}, {.path = "/ok", .body = "ok"}});
    Transfer transfer;
    // The abort comes from a second thread, since this one is blocked inside get. Waiting for the
    // first request makes sure that the transfer is already under way when it is aborted.
    std::thread stopper([&] {
        if (server.waitForRequests(1))
            transfer.abort();
    });
    std::string body;
    // No time-out: only the abort can end it.
    const Result result = transfer.get({.address = server.url("/stall"), .timeout = {}}, body);
    // Joined before the checks, because a thread object that is destroyed while still joinable
    // ends the program.
    stopper.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "the transfer was aborted");
    EXPECT_TRUE(transfer.aborted());

    // An abort is lasting: the next get on the same Transfer fails although /ok would answer, and
    // the count below shows that it never reached the server.
    EXPECT_FALSE(transfer.get({.address = server.url("/ok")}, body));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpTransfer, TimeOutEndsAStalledTransfer) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/stall", .stall = true}});
    Transfer transfer;
    std::string body;
    // The server accepts the request and then stays silent, so the 300 ms limit is what ends the
    // wait.
    const Result result = transfer.get({.address = server.url("/stall"), .timeout = std::chrono::milliseconds(300)}, body);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("Timeout"), std::string::npos) << result.error;
}

TEST(HttpTransfer, LoopbackHostsNeverGoThroughAProxy) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/direct", .body = "direct"}});
    // Nobody listens at this proxy, so a request that went through it would fail. The no_proxy
    // variables are removed too, as they could otherwise be the reason for the direct route.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort());
    ::setenv("http_proxy", deadProxy.c_str(), 1);
    ::setenv("HTTPS_PROXY", deadProxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // Made after the variables are set, so they are in place for its whole life.
    Transfer transfer;
    std::string body;
    const Result result = transfer.get({.address = server.url("/direct")}, body);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTPS_PROXY");
    EXPECT_TRUE(result) << result.error;
    EXPECT_EQ(body, "direct");
}

TEST(HttpTransfer, HttpsVerifiesCertificateAndHostName) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/secure", .body = "secret"}}, {.tls = true});
    Transfer transfer;
    std::string body;
    // The request brings the authority file of the test server, and only with it is the
    // certificate accepted.
    const Result trusted = transfer.get({.address = server.url("/secure"), .caFile = server.caFile()}, body);
    EXPECT_TRUE(trusted) << trusted.error;
    EXPECT_EQ(body, "secret");

    // The system's authorities do not know the certificate.
    body.clear();
    const Result unknown = transfer.get({.address = server.url("/secure")}, body);
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error.find("certificate"), std::string::npos) << unknown.error;
    EXPECT_TRUE(body.empty());

    // Trusted, but issued for 127.0.0.1 and not for this name.
    const std::string byName = "https://localhost:" + std::to_string(server.port()) + "/secure";
    // The right authority is not enough: the name in the address must match the certificate too.
    // The empty body shows that no content was handed over before that check.
    const Result otherName = transfer.get({.address = byName, .caFile = server.caFile()}, body);
    EXPECT_FALSE(otherName);
    EXPECT_NE(otherName.error.find("certificate"), std::string::npos) << otherName.error;
    EXPECT_TRUE(body.empty());
}

TEST(HttpTransfer, EscapeFollowsTheUrlRule) {
    // Letters, digits and the signs - _ . ~ stay as they are.
    EXPECT_EQ(zorv::net::escape("Plain-id_1.2~x"), "Plain-id_1.2~x");
    // Other bytes become a percent sign and two upper-case hex digits; a space becomes %20 and not
    // a plus sign.
    EXPECT_EQ(zorv::net::escape(R"({"PC_Name":"a b"})"), "%7B%22PC_Name%22%3A%22a%20b%22%7D");
    EXPECT_EQ(zorv::net::escape("a/b?c#d"), "a%2Fb%3Fc%23d");
    // The escape works byte by byte, so one character of two UTF-8 bytes gives two groups.
    EXPECT_EQ(zorv::net::escape("\xc3\xa9"), "%C3%A9");
}
