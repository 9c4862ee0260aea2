/*
 * Runs HTTP requests over libcurl and turns each outcome into one Result. The public methods build
 * an easy handle, set what is special to their kind of request and choose a Sink for the answer;
 * Impl::run then applies the common options, drives the transfer on the object's multi handle and
 * words the error. Callbacks move the bytes and the progress counts while run loops. The multi
 * handle and the abort flag are the only state kept between transfers, and the flag is never
 * reset.
 */
#include "platform/http/HttpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/files/WriteAll.h"

namespace zorv::net {

namespace {

// Hosts that never go through a proxy: the loopback services of tests and
// of local development are reached directly, whatever the environment says.
constexpr const char* kNoProxyHosts = "localhost,127.0.0.1,::1";
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 10;
// How long one wait for network activity may last; an abort or libcurl's
// own timers end it earlier.
constexpr int kPollMilliseconds = 1000;

// Where the body of an answer goes: a text, a file, or nowhere.
struct Sink {
    std::string* text = nullptr;
    int fd = -1;
    const std::string* path = nullptr;
    // Zero means no limit. Otherwise received never exceeds cap, so cap - received cannot wrap
    // around.
    std::size_t cap = 0;
    std::size_t received = 0;
    bool capExceeded = false;
    bool dropPastCap = false;
    int writeErrno = 0;
};

// libcurl's write callback: returning the full byte count goes on, and CURL_WRITEFUNC_ERROR ends
// the transfer. With neither a text nor a descriptor the bytes are only counted.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (sink.cap != 0 && bytes > sink.cap - sink.received) {
        if (!sink.dropPastCap) {
            sink.capExceeded = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // Keep what fits, take the rest without keeping it.
        const std::size_t kept = sink.cap - sink.received;
        // With a cap of 10 and 8 received, a block of 5 keeps 2 bytes and sets received to 10. It
        // still returns 5, because a smaller count would make libcurl fail the transfer. Later
        // blocks keep 0.
        if (sink.text != nullptr)
            sink.text->append(data, kept);
        sink.received = sink.cap;
        return bytes;
    }
    if (sink.text != nullptr) {
        sink.text->append(data, bytes);
    } else if (sink.fd >= 0 && !files::writeAll(sink.fd, data, bytes)) {
        // run takes a non-zero writeErrno as the sign of a failed write, so it must not stay 0
        // here.
        sink.writeErrno = errno != 0 ? errno : EIO;
        return CURL_WRITEFUNC_ERROR;
    }
    sink.received += bytes;
    return bytes;
}

// Read position in a body that is not copied: the viewed bytes must outlive the transfer.
struct Source {
    std::string_view body;
    std::size_t offset = 0;
};

// libcurl's read callback. A 20-byte body read through a 16-byte buffer gives 16, then 4, then 0,
// and 0 tells libcurl that the body has ended.
std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& source = *static_cast<Source*>(user);
    const std::size_t bytes = std::min(size * count, source.body.size() - source.offset);
    std::memcpy(buffer, source.body.data() + source.offset, bytes);
    source.offset += bytes;
    return bytes;
}

int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto& progress = *static_cast<Progress*>(user);
    progress.total.store(static_cast<double>(downloadTotal), std::memory_order_relaxed);
    progress.now.store(static_cast<double>(downloadNow), std::memory_order_relaxed);
    // Any other value, save libcurl's own special one, would abort the transfer; aborts are
    // handled in run's loop instead.
    return 0;
}

// Owns an easy handle and its header list. libcurl keeps only a pointer to the list, so the list
// is freed after the handle.
struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

Result failure(int code, std::string error) {
    Result result;
    result.code = code;
    result.error = std::move(error);
    return result;
}

// Uses strerror_r with a buffer of its own because transfers may run on several threads at once.
std::string systemError(int number) {
    char buffer[256] = {};
    // The GNU form answers a pointer that need not be the buffer.
    return ::strerror_r(number, buffer, sizeof buffer);
}

}  // namespace

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string escape(std::string_view text) {
    initialiseOnce();
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr)
        return {};
    std::string result(escaped);
    // Memory from curl_easy_escape must go back through curl_free, after the text has been copied.
    curl_free(escaped);
    return result;
}

// multi is set in the constructor and stays the same until the destructor, so abort() can read it
// from another thread; only aborted changes in between.
struct Transfer::Impl {
    CURLM* multi = nullptr;
    std::atomic<bool> aborted{false};

    Result run(const Request& request, EasyHandle& easy, Sink& sink);
};

Transfer::Transfer() : impl_(std::make_unique<Impl>()) {
    initialiseOnce();
    impl_->multi = curl_multi_init();
}

// run takes its easy handle out again before it returns, so the multi handle is empty here. No
// other thread may still be inside a transfer or abort().
Transfer::~Transfer() {
    if (impl_->multi != nullptr)
        curl_multi_cleanup(impl_->multi);
}

void Transfer::abort() noexcept {
    // The flag is set before the wake-up, so that the woken loop finds it.
    impl_->aborted.store(true);
    if (impl_->multi != nullptr)
        curl_multi_wakeup(impl_->multi);
}

bool Transfer::aborted() const noexcept { return impl_->aborted.load(); }

// Expects the caller to have set the options of its method and the sink's target. The request,
// easy handle and sink must stay alive until it returns, since libcurl holds pointers into them.
Result Transfer::Impl::run(const Request& request, EasyHandle& easy, Sink& sink) {
    if (aborted.load())
        return failure(CURLE_ABORTED_BY_CALLBACK, "the transfer was aborted");
    if (easy.handle == nullptr || multi == nullptr)
        return failure(CURLE_FAILED_INIT, "cannot create a transfer handle");

    CURL* handle = easy.handle;
    curl_easy_setopt(handle, CURLOPT_URL, request.address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl match the certificate against the host name.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, kNoProxyHosts);
    // No signals from libcurl in a threaded program, and no wait for a name
    // resolution still running when an aborted transfer is released.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (request.connectTimeout.count() > 0)
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    // This makes libcurl fail at 400 and above; other statuses outside 2xx are caught at the end
    // of this method.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, request.failOnHttpStatus ? 1L : 0L);
    // Refuses an answer whose announced length is over the cap before its body arrives; writeBody
    // catches the unannounced ones. It stays off when the excess is to be dropped, since it would
    // fail such a transfer.
    if (request.bodyCap != 0 && !request.dropPastBodyCap)
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyCap));
    if (!request.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
    for (const std::string& line : request.headers) {
        // A failed append returns null and leaves the old list intact, so easy.headers keeps the
        // old pointer until the new one is known to be good and the list is still freed.
        curl_slist* extended = curl_slist_append(easy.headers, line.c_str());
        if (extended == nullptr)
            return failure(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        easy.headers = extended;
    }
    if (easy.headers != nullptr)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, easy.headers);

    sink.cap = request.bodyCap;
    sink.dropPastCap = request.dropPastBodyCap;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    if (request.progress != nullptr) {
        request.progress->total.store(0.0, std::memory_order_relaxed);
        request.progress->now.store(0.0, std::memory_order_relaxed);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, request.progress);
        // libcurl calls the progress function only when NOPROGRESS is switched off.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }

    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return failure(CURLE_FAILED_INIT, "cannot start the transfer");

    // The multi interface waits on the sockets itself, and an abort wakes
    // that wait at once; the easy interface would only look at the flag in
    // its progress callback, up to a second apart.
    CURLcode code = CURLE_OK;
    std::string error;
    for (;;) {
        // Checked on each round before any work, so an abort made during the last wait stops the
        // transfer here.
        if (aborted.load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            error = "the transfer was aborted";
            break;
        }
        int running = 0;
        const CURLMcode step = curl_multi_perform(multi, &running);
        if (step != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            error = curl_multi_strerror(step);
            break;
        }
        if (running == 0) {
            int left = 0;
            // Stands only if no finished message for this handle is found.
            code = CURLE_GOT_NOTHING;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                    code = message->data.result;
            }
            break;
        }
        // A wake-up sent before this wait begins is not lost: it makes the next wait return at
        // once.
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    // Must happen on every way out of the loop, before the caller's EasyHandle cleans the handle
    // up. The results can still be read from the handle afterwards.
    curl_multi_remove_handle(multi, handle);

    Result result;
    result.code = code;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    if (request.progress != nullptr) {
        curl_off_t received = 0;
        // The last progress call may have come before the last bytes, so the final count is stored
        // here.
        if (curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK)
            request.progress->now.store(static_cast<double>(received), std::memory_order_relaxed);
    }

    // The order matters: a body over the cap and a failed file write both reach libcurl as a write
    // error, so their own texts are chosen before libcurl's general one. The default cap reads as
    // 1048576 bytes.
    if (!error.empty()) {
        result.error = std::move(error);
    } else if (sink.capExceeded || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the answer is longer than " + std::to_string(request.bodyCap) + " bytes";
    } else if (sink.writeErrno != 0) {
        result.error = "cannot write " + (sink.path ? *sink.path : std::string("the answer")) + ": " +
                       systemError(sink.writeErrno);
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else if (request.failOnHttpStatus && (result.status < 200 || result.status > 299)) {
        // A final 304, for example, arrives with code CURLE_OK and fails here; result.code then
        // stays 0 while ok is false.
        result.error = "the server answered with status " + std::to_string(result.status);
    } else {
        result.ok = true;
    }
    return result;
}

// Blocks are appended as they arrive, so a failure cuts the text back: with 10 bytes before and 5
// received, it returns to 10.
Result Transfer::get(const Request& request, std::string& body) {
    const std::size_t before = body.size();
    EasyHandle easy;
    Sink sink;
    sink.text = &body;
    Result result = impl_->run(request, easy, sink);
    if (!result)
        body.resize(before);
    return result;
}

Result Transfer::getToFile(const Request& request, const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(CURLE_WRITE_ERROR, "cannot open " + path + " for writing: " + systemError(errno));
    EasyHandle easy;
    Sink sink;
    sink.fd = fd;
    sink.path = &path;
    Result result = impl_->run(request, easy, sink);
    // The close comes first in the condition so that it runs after a failed transfer too. It can
    // report a late write error, which replaces the result only when the transfer had succeeded,
    // keeping the earlier cause otherwise.
    if (::close(fd) != 0 && result) {
        result.ok = false;
        result.code = CURLE_WRITE_ERROR;
        result.error = "cannot write " + path + ": " + systemError(errno);
    }
    return result;
}

Result Transfer::post(const Request& request, std::string_view body, std::string* answer) {
    EasyHandle easy;
    // A missing handle is left for run to report.
    if (easy.handle != nullptr) {
        curl_easy_setopt(easy.handle, CURLOPT_POST, 1L);
        // With the size given, the body may hold zero bytes and needs no terminator. libcurl does
        // not copy it, so it must stay unchanged until run returns.
        curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // Never null: a null body would make libcurl read the standard input.
        curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    }
    Sink sink;
    sink.text = answer;
    return impl_->run(request, easy, sink);
}

Result Transfer::postForm(const Request& request, const std::vector<FormPart>& parts, std::string* answer) {
    EasyHandle easy;
    if (easy.handle == nullptr)
        return failure(CURLE_FAILED_INIT, "cannot create a transfer handle");
    // Frees the form on every return. It is declared after easy, so it goes first, when run has
    // already finished with it.
    struct Mime {
        curl_mime* form;
        ~Mime() { curl_mime_free(form); }
    } mime{curl_mime_init(easy.handle)};
    if (mime.form == nullptr)
        return failure(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    for (const FormPart& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime.form);
        // The data is copied: the parts need not outlive the call.
        if (field == nullptr || curl_mime_name(field, part.name.c_str()) != CURLE_OK ||
            curl_mime_data(field, part.value.data(), part.value.size()) != CURLE_OK)
            return failure(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        // Only a part with a file name gets a content type; a plain field's contentType is
        // ignored.
        if (!part.fileName.empty() &&
            (curl_mime_filename(field, part.fileName.c_str()) != CURLE_OK ||
             curl_mime_type(field, part.contentType.empty() ? "application/octet-stream" : part.contentType.c_str()) !=
                 CURLE_OK))
            return failure(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    }
    curl_easy_setopt(easy.handle, CURLOPT_MIMEPOST, mime.form);
    Sink sink;
    sink.text = answer;
    return impl_->run(request, easy, sink);
}

Result Transfer::putStreamed(const Request& request, std::string_view body, std::string* answer) {
    EasyHandle easy;
    // Lives on this stack frame, which outlasts run and so every readBody call.
    Source source{body};
    if (easy.handle != nullptr) {
        // Uploading without a declared size makes libcurl send the body in
        // chunked transfer encoding over HTTP/1.1.
        curl_easy_setopt(easy.handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_READFUNCTION, &readBody);
        curl_easy_setopt(easy.handle, CURLOPT_READDATA, &source);
    }
    Sink sink;
    sink.text = answer;
    return impl_->run(request, easy, sink);
}

}  // namespace zorv::net
