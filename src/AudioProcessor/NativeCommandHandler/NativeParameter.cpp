#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zorv::native {

const Json::Value& member(const Json::Value& value, std::string_view key) noexcept {
    if (value.isObject()) {
        if (const Json::Value* found = value.find(key.data(), key.data() + key.size()))
            return *found;
    }
    return Json::Value::nullSingleton();
}

const Json::Value& element(const Json::Value& value, int index) noexcept {
    if (value.isArray() && index >= 0 && static_cast<Json::ArrayIndex>(index) < value.size())
        return value[static_cast<Json::ArrayIndex>(index)];
    return Json::Value::nullSingleton();
}

// Every read goes by type(), never by isInt() and the like, so no JsonCpp
// conversion is ever asked for a value it would refuse.
std::optional<int> tryInt(const Json::Value& value) noexcept {
    switch (value.type()) {
        case Json::intValue: {
            const Json::LargestInt number = value.asLargestInt();
            if (number >= INT_MIN && number <= INT_MAX)
                return static_cast<int>(number);
            return std::nullopt;
        }
        case Json::uintValue: {
            const Json::LargestUInt number = value.asLargestUInt();
            if (number <= static_cast<Json::LargestUInt>(INT_MAX))
                return static_cast<int>(number);
            return std::nullopt;
        }
        case Json::realValue: {
            // Cut toward zero, the result is in range exactly for these (NaN fails both).
            const double number = value.asDouble();
            if (number > -2147483649.0 && number < 2147483648.0)
                return static_cast<int>(number);
            return std::nullopt;
        }
        case Json::booleanValue: return value.asBool() ? 1 : 0;
        default: return std::nullopt;
    }
}

std::optional<float> tryFloat(const Json::Value& value) noexcept {
    float number = 0.0f;
    switch (value.type()) {
        case Json::intValue: number = static_cast<float>(value.asLargestInt()); break;
        case Json::uintValue: number = static_cast<float>(value.asLargestUInt()); break;
        case Json::realValue: number = static_cast<float>(value.asDouble()); break;
        case Json::booleanValue: return value.asBool() ? 1.0f : 0.0f;
        default: return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> tryBool(const Json::Value& value) noexcept {
    switch (value.type()) {
        case Json::booleanValue: return value.asBool();
        case Json::intValue: return value.asLargestInt() != 0;
        case Json::uintValue: return value.asLargestUInt() != 0;
        case Json::realValue: {
            const double number = value.asDouble();
            return number != 0.0 && !std::isnan(number);
        }
        default: return std::nullopt;
    }
}

std::optional<std::string> tryText(const Json::Value& value) {
    switch (value.type()) {
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (value.getString(&begin, &end))
                return std::string(begin, end);
            return std::string();
        }
        // asString takes these four without throwing.
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue: return value.asString();
        default: return std::nullopt;
    }
}

int readInt(const Json::Value& value) noexcept { return tryInt(value).value_or(0); }
float readFloat(const Json::Value& value) noexcept { return tryFloat(value).value_or(0.0f); }
bool readBool(const Json::Value& value) noexcept { return tryBool(value).value_or(false); }
std::string readText(const Json::Value& value) { return tryText(value).value_or(std::string()); }

std::optional<int> tryInt(const Json::Value& object, std::string_view key) noexcept { return tryInt(member(object, key)); }
std::optional<float> tryFloat(const Json::Value& object, std::string_view key) noexcept {
    return tryFloat(member(object, key));
}
std::optional<bool> tryBool(const Json::Value& object, std::string_view key) noexcept {
    return tryBool(member(object, key));
}
std::optional<std::string> tryText(const Json::Value& object, std::string_view key) {
    return tryText(member(object, key));
}
int readInt(const Json::Value& object, std::string_view key) noexcept { return readInt(member(object, key)); }
float readFloat(const Json::Value& object, std::string_view key) noexcept { return readFloat(member(object, key)); }
bool readBool(const Json::Value& object, std::string_view key) noexcept { return readBool(member(object, key)); }
std::string readText(const Json::Value& object, std::string_view key) { return readText(member(object, key)); }

int textToInt(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // One past INT_MAX is enough to know where to saturate either way.
    constexpr long long kBound = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min(kBound, magnitude * 10 + (text[at] - '0'));
    if (negative)
        return static_cast<int>(-magnitude);  // -kBound is INT_MIN
    return static_cast<int>(std::min<long long>(magnitude, INT_MAX));
}

}  // namespace zorv::native
