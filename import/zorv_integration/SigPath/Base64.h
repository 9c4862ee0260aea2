#pragma once

#include <cstddef>
#include <string>

namespace qz::model {

// Standard Base64 (the RFC 4648 alphabet with "+" and "/"): three bytes to
// four characters, the last group padded with "=", no line breaks. The form
// of the pictures' data URLs.
std::string base64Encode(const void* bytes, std::size_t length);

}  // namespace qz::model
