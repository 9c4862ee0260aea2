/*
 * Parses a text with JsonCpp and reports failure through the return value alone; the parser's
 * error text is dropped.
 */
#include "platform/http/JsonAnswer.h"

#include <memory>
#include <string>

namespace zorv::net {

bool parseJson(std::string_view text, Json::Value& value) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

}  // namespace zorv::net
