#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The form in which the developer tools name an effect and the values to set
// it to: ID[:INDEX=VALUE,...] (fxrender's and bench_fx's --fx).
namespace zorv::fxload {

struct ParameterSetting {
    int32_t index = 0;
    float value = 0.0f;
};

struct EffectSpec {
    std::string text;      // as given, for messages and names
    std::string id;
    std::string settingsText;  // what follows the colon, empty without one
    std::vector<ParameterSetting> settings;
};

// Reads ID[:INDEX=VALUE,...]. On failure answers the reason, naming the text
// ("bad --fx \"...\": ..."); spec is then not to be used. Indices are decimal
// digits, values finite numbers in C notation that a float holds. Whether the
// id exists and the indices are below its parameter count is the caller's.
std::optional<std::string> parseEffectSpec(const std::string& text, EffectSpec& spec);

// A whole text of decimal digits (at most 9) no larger than max.
bool parseDecimal(const std::string& text, long max, long& value);
// A whole text that is one finite number in C notation.
bool parseFiniteNumber(const std::string& text, double& value);

}  // namespace zorv::fxload
