#include "tests/support/logfile/LogFileTesting.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorv::test {

namespace {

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
    if (out == nullptr || PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write a private key");
    pair.privatePem = bioText(out);
    EVP_PKEY_free(key);
    return pair;
}

const TestKeyPair& testLogKey() {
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
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

logdecrypt::DecryptedLog decryptWithTestKey(const std::filesystem::path& file) {
    return decryptWithTestKey(readBytes(file));
}

logdecrypt::DecryptedLog decryptWithTestKey(const std::string& bytes, std::size_t from) {
    return logdecrypt::decryptLog(std::string_view(bytes).substr(std::min(from, bytes.size())),
                                  testLogKey().privatePem);
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-logtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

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
