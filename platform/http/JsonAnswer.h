#pragma once

#include <json/json.h>

#include <string_view>

namespace zorv::net {

// Reads a whole text as one JSON value (comments dropped, nothing but blanks
// after the value). Never throws; false, with `value` unusable, when the
// text is no JSON. For every answer of a server and every settings file.
bool parseJson(std::string_view text, Json::Value& value);

}  // namespace zorv::net
