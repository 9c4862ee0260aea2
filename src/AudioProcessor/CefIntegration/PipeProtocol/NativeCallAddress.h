#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::pipe {

// The address prefix of a page's native call.
inline constexpr std::string_view kNativeCallPrefix = "http://native/";

// A native call as the page requests it:
// "http://native/" name "?" key "=" URL-encoded parameter.
struct NativeCall {
    std::string name;       // as written, not decoded
    std::string parameter;  // decoded
};

// None unless the address begins with "http://native/" (an address that only
// mentions it further on is no call). The name runs up to the first "?" (the
// whole rest without one). The parameter starts three characters after that
// "?" (past the key and "="), empty when nothing is there, and is URL-decoded.
std::optional<NativeCall> parseNativeCallAddress(std::string_view address);

// "%" and two hexadecimal digits (either case) become that byte; everything
// else, "+" and a "%" without two digits after it included, is copied.
std::string decodeNativeCallParameter(std::string_view encoded);

}  // namespace zorv::pipe
