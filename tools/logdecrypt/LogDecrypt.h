#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::logdecrypt {

inline constexpr std::size_t kBlockBytes = 128;

struct DecryptedLog {
    bool keyRead = false;              // false: the key text is no RSA private key; nothing else is set
    std::string text;                  // the joined chunks, with a placeholder for each damaged place
    std::size_t blocks = 0;            // whole blocks in the file
    std::vector<std::size_t> failed;   // indexes of the blocks that did not decrypt
    std::size_t tailBytes = 0;         // bytes of an incomplete last block (size not a multiple of 128)
};

// What stands in the text for block `index` that did not decrypt.
std::string failedBlockMark(std::size_t index);
// What ends the text when the file ends in a partial block.
std::string partialTailMark(std::size_t bytes);

// Decrypts every 128-byte block of a log file with the private key (PEM, any
// of OpenSSL's private-key forms) and joins the chunks in file order. A block
// that does not decrypt leaves its mark and the rest goes on.
DecryptedLog decryptLog(std::string_view fileBytes, std::string_view privateKeyPem);

}  // namespace zorv::logdecrypt
