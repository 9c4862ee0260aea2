/*
 * Turns command-line text into checked values: an effect with its settings, a decimal integer or a
 * finite number. parseEffectSpec cuts its text at the first colon, then at commas and equals
 * signs, and hands the pieces to the two number parsers, which accept a text only as a whole.
 * Nothing is kept between calls; results go into the caller's reference arguments.
 */
#include "tools/fxload/FxSpec.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zorv::fxload {

namespace {

std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

}  // namespace

bool parseDecimal(const std::string& text, long max, long& value) {
    // The length limit comes before the conversion: nine digits reach at most 999999999, which
    // fits a 32-bit long, so strtol cannot overflow. A sign or a space is refused as a non-digit.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value <= max;
}

bool parseFiniteNumber(const std::string& text, double& value) {
    // strtod would skip leading white space, so it is refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// No id holds a colon, so the first one ends the id.
std::optional<std::string> parseEffectSpec(const std::string& text, EffectSpec& spec) {
    spec = EffectSpec{};
    spec.text = text;
    const size_t colon = text.find(':');
    spec.id = text.substr(0, colon);
    auto bad = [&](const std::string& why) {
        return "bad --fx " + quoted(text) + ": " + why + " (expected ID[:INDEX=VALUE,...])";
    };
    if (spec.id.empty())
        return bad("no effect id");
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string list = text.substr(colon + 1);
    spec.settingsText = list;
    size_t start = 0;
    // An empty item is refused, so "ID:" and "ID:0=1," both fail: after a final comma start equals
    // the list's length and substr gives an empty text.
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t equals = item.find('=');
        if (item.empty() || equals == std::string::npos)
            return bad(quoted(item) + " is not INDEX=VALUE");
        long index = 0;
        if (!parseDecimal(item.substr(0, equals), 0x7FFFFFFF, index))
            return bad(quoted(item.substr(0, equals)) + " is not a parameter index");
        const std::string valueText = item.substr(equals + 1);
        double value = 0.0;
        // 1e39 is finite as a double but too large for a float, hence the second test.
        if (!parseFiniteNumber(valueText, value) || !std::isfinite(static_cast<float>(value)))
            return "bad --fx " + quoted(text) + ": the value " + quoted(valueText) + " of parameter " +
                   std::to_string(index) + " is not a finite number";
        spec.settings.push_back({static_cast<int32_t>(index), static_cast<float>(value)});
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return std::nullopt;
}

}  // namespace zorv::fxload
