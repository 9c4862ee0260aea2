#pragma once

#include <string_view>

// OpenSSL's key object, kept out of this header: OpenSSL is linked privately.
struct evp_pkey_st;

namespace zorv {

// An RSA public key read from PEM text; empty when none could be read.
class RsaPublicKey {
public:
    RsaPublicKey() = default;
    explicit RsaPublicKey(evp_pkey_st* key) : key_(key) {}
    ~RsaPublicKey();
    RsaPublicKey(RsaPublicKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RsaPublicKey& operator=(RsaPublicKey&& other) noexcept;
    RsaPublicKey(const RsaPublicKey&) = delete;
    RsaPublicKey& operator=(const RsaPublicKey&) = delete;

    explicit operator bool() const { return key_ != nullptr; }
    evp_pkey_st* get() const { return key_; }
    // The size of one encrypted block in bytes (128 for a 1024-bit key); 0 when empty.
    int blockBytes() const;

private:
    evp_pkey_st* key_ = nullptr;
};

// Reads a SubjectPublicKeyInfo PEM ("-----BEGIN PUBLIC KEY-----") of an RSA
// key. Anything else (garbage, a private key, a key of another kind) gives
// an empty key.
RsaPublicKey readRsaPublicKeyFromPem(std::string_view text);

// The log key of this build: the public-key PEM named by the CMake setting
// ZORV_LOG_PUBLIC_KEY when the build was configured.
std::string_view buildLogKeyPem();

}  // namespace zorv
