/*
 * Runs a Python script as a child process that answers requests from a table of canned routes. The
 * constructor writes the table, and with TLS a certificate and key, into a temporary folder before
 * it starts the script, then reads the port from the child's standard output. From then on the
 * request log in that folder is the channel back: each call of requests() parses it afresh, and
 * waitForRequests() polls that. The destructor stops the child before it removes the folder.
 */
#include "tests/support/http/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <json/json.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

Json::Value routeJson(const LoopbackRoute& route) {
    Json::Value value(Json::objectValue);
    if (!route.method.empty())
        value["method"] = route.method;
    value["path"] = route.path;
    if (route.prefix)
        value["prefix"] = true;
    if (!route.redirect.empty()) {
        value["redirect"] = route.redirect;
        // A status left at its default 200 becomes 302 here, while 307, for example, is kept.
        value["status"] = route.status == 200 ? 302 : route.status;
    } else {
        value["status"] = route.status;
    }
    value["body"] = route.body;
    Json::Value headers(Json::objectValue);
    for (const auto& [name, text] : route.headers)
        headers[name] = text;
    value["headers"] = headers;
    // From here on a field at its zero or false default adds no key to the table.
    if (route.size != 0)
        value["size"] = static_cast<Json::UInt64>(route.size);
    if (route.declaredLength != 0)
        value["length"] = static_cast<Json::UInt64>(route.declaredLength);
    if (route.chunkSize != 0)
        value["chunkSize"] = static_cast<Json::UInt64>(route.chunkSize);
    if (route.delayMs != 0)
        value["delayMs"] = route.delayMs;
    if (route.chunkedAnswer)
        value["chunked"] = true;
    if (route.stall)
        value["stall"] = true;
    if (route.reset)
        value["reset"] = true;
    return value;
}

fs::path makeFolder() {
    // mkdtemp replaces the X characters in place, so the same string holds the folder's real name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "zorv-loopback-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the loopback server");
    return pattern;
}

// A self-signed certificate for 127.0.0.1 (as its subject alternative
// name), valid for a day, and its key: what the server presents and what a
// test trusts.
void writeCertificate(const fs::path& certFile, const fs::path& keyFile) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert)
        throw std::runtime_error("cannot make a test certificate");
    // The stored value counts from zero: 2 means X.509 version 3, the version that allows
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(::getpid()));
    // Starting a minute in the past keeps the certificate from being not yet valid when a clock
    // reads slightly earlier.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same name and the certificate's own key signs it below, which
    // makes it self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, text] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                    std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, text);
        if (extension == nullptr)
            throw std::runtime_error("cannot make a test certificate");
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the test certificate");
    std::unique_ptr<FILE, decltype(&std::fclose)> certOut(std::fopen(certFile.c_str(), "w"), &std::fclose);
    std::unique_ptr<FILE, decltype(&std::fclose)> keyOut(std::fopen(keyFile.c_str(), "w"), &std::fclose);
    if (!certOut || !keyOut || PEM_write_X509(certOut.get(), cert.get()) == 0 ||
        PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 0)
        throw std::runtime_error("cannot write the test certificate");
}

// Reads byte by byte until a newline, the end of the stream or the deadline, so the result may be
// empty or lack its newline.
std::string readLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to stop.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            break;
        line += c;
    }
    return line;
}

}  // namespace

// Gives the first match when a name is repeated; an empty result can also be a header with an
// empty value, which hasHeader() tells apart.
std::string LoopbackRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

bool LoopbackRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& entry) { return sameName(entry.first, name); });
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<LoopbackRoute> routes, Options options)
    : folder_(makeFolder()), tls_(options.tls) {
    Json::Value table(Json::arrayValue);
    for (const LoopbackRoute& route : routes)
        table.append(routeJson(route));
    // The temporary stream closes at the end of this statement, so the table is written out before
    // the child starts.
    std::ofstream(folder_ / "routes.json") << Json::FastWriter().write(table);

    std::vector<std::string> arguments{ZORV_TEST_PYTHON, ZORV_LOOPBACK_SERVER_SCRIPT,
                                       "--routes", (folder_ / "routes.json").string(),
                                       "--log", (folder_ / "requests.jsonl").string()};
    if (tls_) {
        writeCertificate(folder_ / "cert.pem", folder_ / "key.pem");
        arguments.insert(arguments.end(), {"--cert", (folder_ / "cert.pem").string(), "--key",
                                           (folder_ / "key.pem").string()});
    }
    // These pointers refer into the strings of arguments, which must not change until the spawn;
    // the list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2];
    // Both ends close on exec, so the child keeps only the copy that dup2 puts on its standard
    // output, which does not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for the loopback server");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start the loopback server");
    }
    // With the parent's write end closed, a child that exits without printing ends this wait at
    // once rather than after 20 seconds.
    const std::string line = readLine(out[0], std::chrono::seconds(20));
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0)
        throw std::runtime_error("the loopback server did not report its port");
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // waitpid reaps the child and also makes sure it has ended before the folder with its log is
    // removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    // The error_code form reports a failed removal in ec instead of throwing from the destructor.
    fs::remove_all(folder_, ec);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string LoopbackHttpServer::caFile() const { return tls_ ? (folder_ / "cert.pem").string() : std::string(); }

std::vector<LoopbackRequest> LoopbackHttpServer::requests() const {
    std::vector<LoopbackRequest> result;
    std::ifstream in(folder_ / "requests.jsonl", std::ios::binary);
    std::string line;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    while (std::getline(in, line)) {
        Json::Value entry;
        std::string errors;
        // A line still being written is skipped; the next read sees it whole.
        if (!reader->parse(line.data(), line.data() + line.size(), &entry, &errors) || !entry.isObject())
            break;
        LoopbackRequest request;
        // A key absent from the entry reads as null, which converts to an empty string, 0 or
        // false.
        request.method = entry["method"].asString();
        request.target = entry["target"].asString();
        request.path = entry["path"].asString();
        request.query = entry["query"].asString();
        for (const Json::Value& header : entry["headers"])
            request.headers.emplace_back(header[0].asString(), header[1].asString());
        request.body = entry["body"].asString();
        request.bodyLength = entry["bodyLength"].asUInt64();
        request.chunked = entry["chunked"].asBool();
        request.bodyIsJson = entry["bodyIsJson"].asBool();
        for (const Json::Value& part : entry["parts"])
            request.parts.push_back({part["name"].asString(), part["filename"].asString(),
                                     part["contentType"].asString(), part["body"].asString()});
        result.push_back(std::move(request));
    }
    return result;
}

// The log is checked before the clock, so a count of 0 or one already reached succeeds even with a
// limit of zero.
bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (requests().size() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string LoopbackHttpServer::generatedBody(std::size_t size) {
    std::string body;
    // Whole blocks of 16 overshoot by at most 15 bytes: a size of 20 grows to 32 and is then cut.
    body.reserve(size + 16);
    while (body.size() < size)
        body += "0123456789abcdef";
    body.resize(size);
    return body;
}

// Leaving the port at 0 lets the kernel choose a free one, which getsockname then reports; 0 is
// returned when a step fails.
int LoopbackHttpServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace zorv::test
