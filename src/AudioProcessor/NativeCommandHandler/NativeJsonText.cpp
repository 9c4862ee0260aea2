#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace zorv::native {

namespace {
// The leniency of JsonCpp's classic reader: comments allowed, any value at
// the root, trailing text ignored. Comments are not kept on the values: a
// command that answers with part of its parameter would send them on, and
// the page cannot read JSON with comments. Made once; a const builder hands
// out readers on any thread.
const Json::CharReaderBuilder& readerBuilder() {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder made;
        made["allowComments"] = true;
        made["collectComments"] = false;
        made["strictRoot"] = false;
        made["failIfExtra"] = false;
        return made;
    }();
    return builder;
}
}  // namespace

bool parseJsonText(std::string_view text, Json::Value& out) {
    out = Json::Value();
    const std::unique_ptr<Json::CharReader> reader(readerBuilder().newCharReader());
    Json::Value parsed;
    bool whole = false;
    try {
        whole = reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr);
    } catch (const Json::Exception&) {
        // Nesting beyond the reader's stack limit ("Exceeded stackLimit").
        whole = false;
    }
    if (whole)
        out.swap(parsed);
    return whole;
}

std::string styledJsonText(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value);
}

}  // namespace zorv::native
