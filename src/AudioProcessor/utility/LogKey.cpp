#include "src/AudioProcessor/utility/LogKey.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <limits>

namespace zorv {

RsaPublicKey::~RsaPublicKey() { EVP_PKEY_free(key_); }

RsaPublicKey& RsaPublicKey::operator=(RsaPublicKey&& other) noexcept {
    if (this != &other) {
        EVP_PKEY_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

int RsaPublicKey::blockBytes() const { return key_ != nullptr ? EVP_PKEY_get_size(key_) : 0; }

RsaPublicKey readRsaPublicKeyFromPem(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    BIO* reader = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (reader == nullptr)
        return {};
    EVP_PKEY* key = PEM_read_bio_PUBKEY(reader, nullptr, nullptr, nullptr);
    BIO_free(reader);
    // A failed read leaves its reasons on this thread's error queue; they
    // would be mistaken for a later call's.
    ERR_clear_error();
    if (key != nullptr && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return RsaPublicKey(key);
}

}  // namespace zorv
