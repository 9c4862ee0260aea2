#pragma once

#include <charconv>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>

namespace zorv::test {

// Bytes as lowercase hex and back: how the stand-in sub-process's script and
// report carry texts with zero bytes, line breaks or invalid UTF-8.
inline std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// None when the text is not pairs of hex digits.
inline std::optional<std::string> fromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const char* const pair = text.data() + i;
        const auto [end, error] = std::from_chars(pair, pair + 2, value, 16);
        if (error != std::errc() || end != pair + 2)
            return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

}  // namespace zorv::test
