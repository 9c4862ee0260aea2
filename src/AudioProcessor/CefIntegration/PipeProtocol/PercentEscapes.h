#pragma once

#include <string>
#include <string_view>

// "%" and two hex digits: the escapes of native-call addresses and file
// addresses. Header-only, so that the browser engine's web-process
// extension, which links nothing of ours, uses the same rules.
namespace zorv::pipe {

// 0-15 for a hex digit of either case, -1 for anything else.
inline int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// and those of `alsoKept` as "%XX", upper-case hex.
inline std::string percentEncode(std::string_view text, std::string_view alsoKept = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' ||
                          alsoKept.find(ch) != std::string_view::npos;
        if (kept) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace zorv::pipe
