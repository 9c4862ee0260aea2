#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/logdecrypt/LogDecrypt.h"

namespace zorv::test {

struct TestKeyPair {
    std::string publicPem;   // SubjectPublicKeyInfo
    std::string privatePem;  // PKCS#8
};

// A fresh RSA pair of the given size.
TestKeyPair makeRsaKeyPair(int bits);
// The 1024-bit pair of this test process, made once.
const TestKeyPair& testLogKey();
// The public PEM of a key that is not RSA (P-256).
std::string makeEcPublicKeyPem();

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);
// The file decrypted with testLogKey(); an empty log for a missing file.
logdecrypt::DecryptedLog decryptWithTestKey(const std::filesystem::path& file);
// The blocks from byte `from` on, decrypted with testLogKey().
logdecrypt::DecryptedLog decryptWithTestKey(const std::string& bytes, std::size_t from = 0);

// Readers of decrypted log text.
//
// Whether the text is a time as the log writes it: "8 Nov 2016 3:38:19pm".
bool isLogTime(std::string_view text);
//
// The length of the welcome that starts at `at` ("\r\n", 58 "*", "\r\n",
// "\r\n", "Log started: <time>\r\n"), or 0 when none starts there.
std::size_t welcomeAt(std::string_view text, std::size_t at = 0);
// Whether the text is exactly one welcome.
bool isWelcome(std::string_view text);
// How many welcomes the text holds.
int countWelcomes(std::string_view text);

// One formatted log line, "[<time>][<pid>:<tid>] <message>\t[<source>]\n",
// starting at `at`; length is 0 when none starts there.
struct LogLine {
    std::size_t length = 0;
    std::string_view message;
    std::string_view source;  // "file:line"
};
LogLine logLineAt(std::string_view text, std::size_t at = 0);

// A new folder of mode 0700 under the system temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points TMPDIR (JUCE's temporary folder) at a folder for its scope.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::filesystem::path& folder);
    ~ScopedTmpDir();
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
    bool had_ = false;
    std::string previous_;
};

}  // namespace zorv::test
