/*
 * Makes throwaway keys, moves whole files in and out of strings, decrypts logs with one shared key
 * pair and checks decrypted text against the log's layout. A path goes through readBytes to the
 * string overload, which hands the bytes and the private PEM of testLogKey() to decryptLog, so a
 * log must be encrypted with that pair's public half. The text readers build on each other:
 * isLogTime checks the time for welcomeAt and logLineAt, and both welcome counters rest on
 * welcomeAt. The two scoped classes change the file system or the environment and undo it in their
 * destructors.
 */
#include "tests/support/logfile/LogFileTesting.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorv::test {

namespace {

// Takes over the BIO: the data pointer points into the BIO's own buffer, so the text is copied out
// before BIO_free and the caller must not use the BIO again.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

std::string publicPemOf(EVP_PKEY* key) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr || PEM_write_bio_PUBKEY(out, key) != 1)
        throw std::runtime_error("cannot write a public key");
    return bioText(out);
}

}  // namespace

TestKeyPair makeRsaKeyPair(int bits) {
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (key == nullptr)
        throw std::runtime_error("cannot make an RSA key");
    TestKeyPair pair;
    pair.publicPem = publicPemOf(key);
    BIO* out = BIO_new(BIO_s_mem());
    // Without a cipher or passphrase the PEM is written unencrypted, so it can be read back
    // without a password.
    if (out == nullptr || PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write a private key");
    pair.privatePem = bioText(out);
    EVP_PKEY_free(key);
    return pair;
}

const TestKeyPair& testLogKey() {
    // Built on the first call; concurrent first calls wait for that one initialization. Each
    // process gets its own pair, so a log encrypted in one run cannot be decrypted with the key of
    // the next.
    static const TestKeyPair pair = makeRsaKeyPair(1024);
    return pair;
}

std::string makeEcPublicKeyPem() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr)
        throw std::runtime_error("cannot make an EC key");
    std::string text = publicPemOf(key);
    EVP_PKEY_free(key);
    return text;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators copy every byte unchanged, blanks and NULs included. A file that
    // cannot be opened gives an empty string, not an error.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so a read that follows sees all the
    // bytes.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

logdecrypt::DecryptedLog decryptWithTestKey(const std::filesystem::path& file) {
    return decryptWithTestKey(readBytes(file));
}

logdecrypt::DecryptedLog decryptWithTestKey(const std::string& bytes, std::size_t from) {
    // The clamp is needed because substr throws when its start lies beyond the end: from = 10 on 4
    // bytes becomes 4 and gives an empty view.
    return logdecrypt::decryptLog(std::string_view(bytes).substr(std::min(from, bytes.size())),
                                  testLogKey().privatePem);
}

namespace {

// Checks the half-open range [from, to). An empty range or one that runs past the text is false,
// so callers can pass fixed offsets without measuring the text first.
bool digits(std::string_view text, std::size_t from, std::size_t to) {
    if (from >= to || to > text.size())
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool hex(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

// JUCE's 12-hour form, "8 Nov 2016 3:38:19pm": day without a leading zero,
// month name, year, hour 1..12, two-digit minutes and seconds, am or pm.
bool isLogTime(std::string_view text) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::size_t day = text.find(' ');
    if (day == std::string_view::npos || day > 2 || !digits(text, 0, day) || text[0] == '0')
        return false;
    // In "8 Nov 2016 3:38:19pm" the first blank is at 1, so the month is at 2, the year at 6 to 9
    // and the clock starts at 11. Each matched piece proves the text reaches the next offset, so
    // the substr calls that follow cannot throw.
    const std::string_view month = text.substr(day + 1, 3);
    if (std::find(std::begin(months), std::end(months), month) == std::end(months) ||
        text.substr(day + 4, 1) != " " || !digits(text, day + 5, day + 9) || text.substr(day + 9, 1) != " ")
        return false;
    const std::string_view clock = text.substr(day + 10);
    const std::size_t colon = clock.find(':');
    if (colon == std::string_view::npos || colon > 2 || !digits(clock, 0, colon) || clock[0] == '0')
        return false;
    // One or two digits are left here, so stoi can neither fail nor overflow.
    const int hour = std::stoi(std::string(clock.substr(0, colon)));
    const std::string_view rest = clock.substr(colon);  // ":MM:SSam"
    // The size test comes before the fixed indexes and keeps them in range.
    return hour >= 1 && hour <= 12 && rest.size() == 8 && rest[0] == ':' && digits(rest, 1, 3) && rest[1] <= '5' &&
           rest[3] == ':' && digits(rest, 4, 6) && rest[4] <= '5' && (rest.substr(6) == "am" || rest.substr(6) == "pm");
}

std::size_t welcomeAt(std::string_view text, std::size_t at) {
    const std::string head = "\r\n" + std::string(58, '*') + "\r\n\r\nLog started: ";
    // A position equal to the text's size gives 0, but substr throws for one beyond it.
    if (text.substr(at, head.size()) != head)
        return 0;
    const std::size_t timeStart = at + head.size();
    const std::size_t end = text.find("\r\n", timeStart);
    if (end == std::string_view::npos || !isLogTime(text.substr(timeStart, end - timeStart)))
        return 0;
    // Counts the closing line break too: a head of 77 characters, a time of 20 and the final 2
    // give 99.
    return end + 2 - at;
}

// The empty text needs its own test: welcomeAt gives 0 for it, which would equal its size.
bool isWelcome(std::string_view text) { return !text.empty() && welcomeAt(text) == text.size(); }

int countWelcomes(std::string_view text) {
    int count = 0;
    for (std::size_t at = text.find("\r\n*"); at != std::string_view::npos; at = text.find("\r\n*", at + 1))
        count += welcomeAt(text, at) > 0 ? 1 : 0;
    return count;
}

// The message and source are views into the caller's text, which must outlive the returned line.
LogLine logLineAt(std::string_view text, std::size_t at) {
    LogLine line;
    const std::size_t end = text.find('\n', at);
    // A newline found from this position also proves that it lies inside the text, so substr
    // cannot throw. A line cut off before its newline counts as none.
    if (end == std::string_view::npos || text.substr(at, 1) != "[")
        return line;
    const std::string_view whole = text.substr(at, end - at);
    const std::size_t timeEnd = whole.find("][");
    const std::size_t idsEnd = whole.find("] ", timeEnd == std::string_view::npos ? 0 : timeEnd);
    // The last "\t[" is taken, so a message may itself hold tabs and brackets.
    const std::size_t tab = whole.rfind("\t[");
    if (timeEnd == std::string_view::npos || idsEnd == std::string_view::npos || tab == std::string_view::npos ||
        tab < idsEnd || whole.back() != ']' || !isLogTime(whole.substr(1, timeEnd - 1)))
        return line;
    const std::string_view ids = whole.substr(timeEnd + 2, idsEnd - timeEnd - 2);
    const std::size_t colon = ids.find(':');
    if (colon == std::string_view::npos || !hex(ids.substr(0, colon)) || !hex(ids.substr(colon + 1)))
        return line;
    line.message = whole.substr(idsEnd + 2, tab - idsEnd - 2);
    // With a time of 20 characters, "[<time>][1a:2b] hi\t[a.cpp:7]" has its tab at 32 and a size
    // of 42, so the source is the 7 characters from 34 and the length, newline included, is 43.
    line.source = whole.substr(tab + 2, whole.size() - tab - 3);
    line.length = end + 1 - at;
    return line;
}

TempFolder::TempFolder() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string and is
    // the real path only after success.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-logtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

// The error_code forms keep file system errors from throwing out of the destructor. A folder gets
// its permissions before the iterator steps into it, and links are skipped so that their targets
// keep theirs.
TempFolder::~TempFolder() {
    std::error_code ec;
    // Folders a test made read-only or unreadable must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedTmpDir::ScopedTmpDir(const std::filesystem::path& folder) {
    if (const char* value = ::getenv("TMPDIR")) {
        had_ = true;
        // Copied because setenv may invalidate the pointer from getenv; had_ tells an empty TMPDIR
        // from an unset one.
        previous_ = value;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

ScopedTmpDir::~ScopedTmpDir() {
    if (had_)
        ::setenv("TMPDIR", previous_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace zorv::test
