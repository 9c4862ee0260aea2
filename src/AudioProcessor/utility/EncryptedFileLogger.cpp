#include "src/AudioProcessor/utility/EncryptedFileLogger.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/WriteAll.h"

namespace zorv {

EncryptedFileLogger::EncryptedFileLogger(std::string_view publicKeyPem)
    : key_(readRsaPublicKeyFromPem(publicKeyPem)) {
    // Only a key whose blocks are exactly 128 bytes fits the file format.
    if (key_.blockBytes() != static_cast<int>(kBlockBytes))
        return;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_.get(), nullptr);
    if (context != nullptr && EVP_PKEY_encrypt_init(context) > 0 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) > 0) {
        context_ = context;
        cipher_.resize(kBlockBytes);
    } else {
        EVP_PKEY_CTX_free(context);
    }
    ERR_clear_error();
}

EncryptedFileLogger::~EncryptedFileLogger() { EVP_PKEY_CTX_free(context_); }

void EncryptedFileLogger::setFile(files::PrivateFolder folder, std::string fileName) {
    std::lock_guard<std::mutex> hold(lock_);
    folder_ = std::move(folder);
    fileName_ = std::move(fileName);
}

void EncryptedFileLogger::clearFile() {
    std::lock_guard<std::mutex> hold(lock_);
    folder_ = {};
    fileName_.clear();
}

bool EncryptedFileLogger::hasFile() const {
    std::lock_guard<std::mutex> hold(lock_);
    return folder_.isOpen();
}

std::filesystem::path EncryptedFileLogger::folder() const {
    std::lock_guard<std::mutex> hold(lock_);
    return folder_.path();
}

std::string EncryptedFileLogger::welcomeText(const juce::Time& time) {
    const juce::String text = juce::String("\r\n") + juce::String::repeatedString("*", 58) + "\r\n" + "" +
                              "\r\n" + "Log started: " + time.toString(true, true) + "\r\n";
    return text.toStdString();
}

void EncryptedFileLogger::open() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!folder_.isOpen())
        return;
    trimLocked();
    const int fd = folder_.openFile(fileName_, O_WRONLY | O_APPEND | O_CREAT);
    if (fd >= 0)
        ::close(fd);
    logLocked(welcomeText(juce::Time::getCurrentTime()));
}

void EncryptedFileLogger::trimLocked() const {
    const int fd = folder_.openFile(fileName_, O_RDWR);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // A write cut short (a crash, a full disk) leaves a partial last block;
    // everything after it would sit off the 128-byte grid and not decrypt.
    const std::int64_t size = info.st_size;
    const std::int64_t whole = size - size % static_cast<std::int64_t>(kBlockBytes);
    if (whole != size)
        (void)::ftruncate(fd, whole);

    if (whole > kStartSizeLimit) {
        // Keep the last 2048 blocks: copied into a file beside the log, which
        // then replaces it. On any failure the log stays as it is.
        const std::string temporary = "." + fileName_ + "." + std::to_string(::getpid()) + ".trim";
        folder_.removeFile(temporary);
        const int out = folder_.openFile(temporary, O_WRONLY | O_CREAT | O_EXCL);
        bool copied = out >= 0;
        std::vector<unsigned char> buffer(64 * 1024);
        for (std::int64_t offset = whole - kStartSizeLimit; copied && offset < whole;) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), whole - offset));
            const ssize_t n = ::pread(fd, buffer.data(), want, offset);
            if (n < 0 && errno == EINTR)
                continue;
            copied = n > 0 && files::writeAll(out, buffer.data(), static_cast<std::size_t>(n));
            offset += n > 0 ? n : 0;
        }
        if (out >= 0 && ::close(out) != 0)
            copied = false;
        if (!copied || !folder_.renameFile(temporary, fileName_))
            folder_.removeFile(temporary);
    }
    ::close(fd);
}

void EncryptedFileLogger::logMessage(const juce::String& message) {
    const char* text = message.toRawUTF8();
    logUtf8(std::string_view(text, std::strlen(text)));
}

void EncryptedFileLogger::logUtf8(std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    logLocked(text);
}

void EncryptedFileLogger::logLocked(std::string_view text) {
    // Without a usable key every chunk would be dropped.
    if (context_ == nullptr)
        return;
    // An empty message is still one (empty) chunk. Chunks are cut by bytes: a
    // character split between two blocks is whole again once they are joined.
    static const unsigned char none = 0;
    std::size_t start = 0;
    do {
        const std::size_t length = std::min(kChunkBytes, text.size() - start);
        const auto* chunk = length > 0 ? reinterpret_cast<const unsigned char*>(text.data() + start) : &none;
        std::size_t written = cipher_.size();
        // A chunk whose encryption is not exactly one block is dropped; the
        // rest of the message still goes on.
        if (EVP_PKEY_encrypt(context_, cipher_.data(), &written, chunk, length) <= 0)
            ERR_clear_error();
        else if (written == kBlockBytes)
            appendBlock(cipher_.data(), written);
        start += length;
    } while (start < text.size());
}

void EncryptedFileLogger::appendBlock(const unsigned char* block, std::size_t size) const {
    // Opened and closed for every block, as other processes append to the
    // same file: O_APPEND keeps their blocks whole, side by side.
    const int fd = folder_.openFile(fileName_, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
    // One write, not retried: a short one leaves a partial block, which the
    // next opening cuts away.
    ssize_t n;
    do {
        n = ::write(fd, block, size);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
}

}  // namespace zorv
