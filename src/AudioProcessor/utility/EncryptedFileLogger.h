#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/PrivateFolder.h"
#include "src/AudioProcessor/utility/LogKey.h"

struct evp_pkey_ctx_st;

namespace zorv {

// The log file: every message is cut into chunks of at most 117 bytes of
// UTF-8, and each chunk is stored as one 128-byte RSA block (PKCS#1 v1.5,
// random padding) of the log key. The file is nothing but these blocks, so
// only the holder of the private key can read it (tools/logdecrypt).
//
// A JUCE logger of its own rather than a juce::FileLogger: that class writes
// its welcome in plain text and trims at a line break, off the block grid.
class EncryptedFileLogger : public juce::Logger {
public:
    static constexpr std::size_t kChunkBytes = 117;
    static constexpr std::size_t kBlockBytes = 128;
    // The size kept at opening: 2048 whole blocks.
    static constexpr std::int64_t kStartSizeLimit = 0x40000;

    // Parses the key once. A key that does not give 128-byte blocks leaves
    // the logger working but writing nothing (keyUsable() is false).
    explicit EncryptedFileLogger(std::string_view publicKeyPem);
    ~EncryptedFileLogger() override;
    EncryptedFileLogger(const EncryptedFileLogger&) = delete;
    EncryptedFileLogger& operator=(const EncryptedFileLogger&) = delete;

    bool keyUsable() const { return context_ != nullptr; }

    // The file that receives the blocks: fileName inside a checked folder.
    void setFile(files::PrivateFolder folder, std::string fileName);
    // Stops writing; later messages are dropped until setFile.
    void clearFile();
    bool hasFile() const;
    std::filesystem::path folder() const;

    // What opening the log does, each time a processor starts: cuts an
    // incomplete last block, keeps only the last 2048 blocks, creates the
    // file when missing, and appends the welcome.
    void open();

    // One message: its UTF-8 bytes cut into chunks, each appended as a block.
    // No line break is added.
    void logMessage(const juce::String& message) override;
    void logUtf8(std::string_view text);

    // The welcome text for a local time: "\r\n", 58 "*", "\r\n", "\r\n",
    // "Log started: <time>\r\n".
    static std::string welcomeText(const juce::Time& time);

private:
    void logLocked(std::string_view text);
    void appendBlock(const unsigned char* block, std::size_t size) const;
    void trimLocked() const;

    mutable std::mutex lock_;
    RsaPublicKey key_;
    evp_pkey_ctx_st* context_ = nullptr;  // under lock_: an encryption context reused per chunk
    std::vector<unsigned char> cipher_;   // under lock_
    files::PrivateFolder folder_;
    std::string fileName_;
};

}  // namespace zorv
