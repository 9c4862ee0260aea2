#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// The two JSON text forms of the page's commands.
namespace zorv::native {

// Parses a whole JSON text with comments allowed (and dropped), as JsonCpp's
// lenient reader does: text after a complete value is ignored.
// A text that does not parse, is cut short, or nests deeper than the
// reader's limit gives false and leaves `out` null: a command never sees the
// half of a parameter that was read before the error. Never throws but for
// lack of memory.
bool parseJsonText(std::string_view text, Json::Value& out);

// The styled text of a value: what the page, the promise scripts and the
// other instances read. Three-space indents, " : ", short arrays on one line
// ("[ 1, 2 ]"), bytes that are not UTF-8 as \ufffd, and a final line break,
// so a null value is "null\n" and no answer is ever empty.
std::string styledJsonText(const Json::Value& value);

}  // namespace zorv::native
