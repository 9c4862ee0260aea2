#pragma once

#include <cctype>
#include <string>

namespace zorv::test {

// True for 32 upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by "-".
inline bool isUuidText(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

}  // namespace zorv::test
