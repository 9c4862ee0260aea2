/*
 * Converts between wide text and UTF-8 and repairs ill-formed UTF-8, one code point at a time.
 * Both readers of UTF-8 step through decodeAt: length 0 makes them emit one U+FFFD and move on a
 * single byte, any other length is skipped whole, so their loops always advance.
 */
#include "dsp/framework/WideText.h"

#include <cstdint>

namespace DSPLib {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Does not check its input, so callers pass only scalars or kReplacement. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The well-formed sequence at text[i]: its length and value, or length 0.
struct Decoded {
    std::size_t length;
    char32_t value;
};

// Requires i < text.size(), since the lead byte is read unchecked.
Decoded decodeAt(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80)
        return {1, b0};
    std::size_t n;
    char32_t c;
    // The smallest value that needs n bytes. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return {0, 0};
    }
    // Checked before the loop so that a sequence cut short is never read past the end.
    if (text.size() - i < n)
        return {0, 0};
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (b & 0x3F);
    }
    return c >= min && isScalar(c) ? Decoded{n, c} : Decoded{0, 0};
}
}  // namespace

std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        // A negative wchar_t becomes a value above 0x10FFFF here, which isScalar refuses.
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        appendUtf8(out, isScalar(c) ? c : kReplacement);
    }
    return out;
}

std::wstring utf8ToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        if (d.length == 0) {
            out += static_cast<wchar_t>(kReplacement);
            // Moving one byte lets decoding resume inside a broken sequence: E2 82 41 gives two
            // U+FFFD, then "A".
            ++i;
        } else {
            out += static_cast<wchar_t>(d.value);
            i += d.length;
        }
    }
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        if (d.length == 0) {
            // The replacement takes three bytes, so repaired text can outgrow the reserved size.
            appendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(text.substr(i, d.length));
            i += d.length;
        }
    }
    return out;
}

}  // namespace DSPLib
