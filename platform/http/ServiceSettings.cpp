/*
 * Loads a flat set of service settings from a JSON file and answers lookups by key. load picks the
 * path, gets the text through a replaceable reader and hands it to parse, which sorts the
 * top-level values into one map for texts and one for numbers. Failures give an object with empty
 * maps and a problem text, so lookups still work and return their fallbacks.
 */
#include "platform/http/ServiceSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/http/JsonAnswer.h"

namespace zorv::net {

std::string ServiceSettings::path() {
    const char* overridden = std::getenv(kServiceSettingsVariable);
    // A variable that is set but empty counts as unset.
    return overridden != nullptr && *overridden != '\0' ? overridden : kServiceSettingsPath;
}

std::optional<std::string> ServiceSettings::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

ServiceSettings ServiceSettings::load(const FileReader& reader) {
    const std::string file = path();
    // An empty reader function is treated like an unreadable file.
    const std::optional<std::string> text = reader ? reader(file) : std::nullopt;
    if (!text) {
        ServiceSettings settings;
        settings.problem_ = "no service settings at " + file + ": every web service is off";
        return settings;
    }
    return parse(*text, file);
}

ServiceSettings ServiceSettings::parse(std::string_view text, const std::string& source) {
    ServiceSettings settings;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        settings.problem_ = "the service settings " + source + " are empty: every web service is off";
        return settings;
    }
    Json::Value root;
    if (!parseJson(text, root) || !root.isObject()) {
        settings.problem_ = "the service settings " + source + " are not a JSON object: every web service is off";
        return settings;
    }
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        // Nulls, arrays and nested objects are passed over without a problem text. A number such
        // as 30 is stored as 30.0 and is not found by text().
        if (value.isString())
            settings.texts_.emplace(key, value.asString());
        else if (value.isNumeric())
            settings.numbers_.emplace(key, value.asDouble());
    }
    return settings;
}

std::string ServiceSettings::text(std::string_view key) const {
    const auto found = texts_.find(key);
    return found == texts_.end() ? std::string() : found->second;
}

double ServiceSettings::number(std::string_view key, double fallback) const {
    const auto found = numbers_.find(key);
    return found == numbers_.end() ? fallback : found->second;
}

}  // namespace zorv::net
