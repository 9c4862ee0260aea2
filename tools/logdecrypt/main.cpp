// logdecrypt LOG_FILE PRIVATE_KEY_PEM
//
// Prints the text of an encrypted log file (ZORV_FX_enc.log) to standard
// output. Damaged blocks and a partial last block show as marks in the text
// and are counted on standard error. Exit status: 0 all blocks read, 1 some
// damage, 2 a file or the key could not be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/logdecrypt/LogDecrypt.h"

namespace {

std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: logdecrypt LOG_FILE PRIVATE_KEY_PEM\n";
        return 2;
    }
    const auto log = readFile(argv[1]);
    if (!log) {
        std::cerr << "logdecrypt: cannot read the log file " << argv[1] << "\n";
        return 2;
    }
    const auto key = readFile(argv[2]);
    if (!key) {
        std::cerr << "logdecrypt: cannot read the key file " << argv[2] << "\n";
        return 2;
    }
    const auto result = zorv::logdecrypt::decryptLog(*log, *key);
    if (!result.keyRead) {
        std::cerr << "logdecrypt: " << argv[2] << " holds no RSA private key in PEM form\n";
        return 2;
    }
    std::cout << result.text << std::flush;
    if (!result.failed.empty())
        std::cerr << "logdecrypt: " << result.failed.size() << " of " << result.blocks
                  << " blocks do not decrypt (marked in the text)\n";
    if (result.tailBytes != 0)
        std::cerr << "logdecrypt: the file ends in a partial block of " << result.tailBytes
                  << " bytes, left out (the next opening of the log cuts it)\n";
    return result.failed.empty() && result.tailBytes == 0 ? 0 : 1;
}
