#pragma once

#include <string>
#include <string_view>

namespace zorv {

// UTF-8 of a wide (UTF-32 on Linux) text, for logging wide text through
// "%s". Values that are no Unicode scalar become U+FFFD.
std::string wideToUtf8(std::wstring_view text);

// The text with every byte that is not part of a well-formed UTF-8
// sequence replaced by U+FFFD; well-formed text comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace zorv
