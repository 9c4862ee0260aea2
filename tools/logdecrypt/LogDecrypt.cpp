/*
 * Decrypts a log held in memory, block by block, with an RSA private key given as PEM text.
 * decryptLog reads the key first, sets up one decryption context that serves the whole file, then
 * walks the blocks in order and appends either their plain text or a mark. keyRead turns true once
 * key and context are ready, so a caller checks it before using the other results.
 */
#include "tools/logdecrypt/LogDecrypt.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <limits>
#include <memory>

namespace zorv::logdecrypt {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readPrivateKey(std::string_view text) {
    // BIO_new_mem_buf takes an int length, so a size above INT_MAX must be refused before the
    // cast.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    BIO* reader = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (reader == nullptr)
        return nullptr;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(reader, nullptr, nullptr, nullptr));
    BIO_free(reader);
    // A failed parse leaves entries in OpenSSL's error queue, which belongs to the thread and
    // would show up in later calls.
    ERR_clear_error();
    // The PEM reader accepts other key types too, such as EC, which the RSA padding setup could
    // not use.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        key.reset();
    return key;
}

}  // namespace

std::string failedBlockMark(std::size_t index) {
    return "<<logdecrypt: block " + std::to_string(index) + " does not decrypt>>";
}

std::string partialTailMark(std::size_t bytes) {
    return "<<logdecrypt: the file ends in a partial block of " + std::to_string(bytes) + " bytes>>";
}

DecryptedLog decryptLog(std::string_view fileBytes, std::string_view privateKeyPem) {
    DecryptedLog log;
    const auto key = readPrivateKey(privateKeyPem);
    if (!key)
        return log;
    std::unique_ptr<EVP_PKEY_CTX, ContextFree> context(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
        ERR_clear_error();
        return log;
    }
    // Newer OpenSSL answers a bad PKCS#1 v1.5 block with random bytes
    // (implicit rejection); a damaged block must show as damaged. Older
    // versions do not know the setting and already fail.
    EVP_PKEY_CTX_ctrl_str(context.get(), "rsa_pkcs1_implicit_rejection", "0");
    ERR_clear_error();
    log.keyRead = true;

    std::vector<unsigned char> plain(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())));
    log.blocks = fileBytes.size() / kBlockBytes;
    // A file of 300 bytes gives 2 blocks and a tail of 44.
    log.tailBytes = fileBytes.size() % kBlockBytes;
    for (std::size_t i = 0; i < log.blocks; ++i) {
        const auto* block = reinterpret_cast<const unsigned char*>(fileBytes.data() + i * kBlockBytes);
        // The call reads length as the buffer's capacity and overwrites it with the plain text's
        // size, so it is set afresh for each block.
        std::size_t length = plain.size();
        if (EVP_PKEY_decrypt(context.get(), plain.data(), &length, block, kBlockBytes) > 0) {
            log.text.append(reinterpret_cast<const char*>(plain.data()), length);
        } else {
            ERR_clear_error();
            log.failed.push_back(i);
            log.text += failedBlockMark(i);
        }
    }
    if (log.tailBytes != 0)
        log.text += partialTailMark(log.tailBytes);
    return log;
}

}  // namespace zorv::logdecrypt
