#pragma once

#include <string>
#include <string_view>

namespace DSPLib {

// The one conversion between wide text (UTF-32 on Linux), in which effect
// ids, parameter names and texts travel, and UTF-8, in which JSON, file
// names and log lines carry them. Neither direction fails: a wide value
// that is no Unicode scalar, and every byte that is not part of a
// well-formed UTF-8 sequence (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short), becomes U+FFFD.
std::string wideToUtf8(std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);

// The text with every ill-formed byte replaced by U+FFFD; well-formed text
// comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace DSPLib
