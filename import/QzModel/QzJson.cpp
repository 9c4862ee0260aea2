/*
 * Converts between JsonCpp values and model values. Each reader switches on the stored type first,
 * so it calls only an accessor that fits that type, and checks the range where a cast could leave
 * it. variantFromJson picks the reader by the member's type and turns "no answer" into a null
 * pointer, on which QzModel keeps the old value. variantToJson goes the other way and descends
 * into child models through their toJson.
 */
#include "import/QzModel/QzJson.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "import/QzModel/QzModel.h"

namespace zorv::json {

namespace {
template <typename Number>
std::string decimalText(Number value) {
    // The longest 64-bit integers take 20 characters, sign included. to_chars writes no
    // terminator, so the string is built from the end pointer.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return std::string(text, end);
}

// "%f": fixed point, six decimals, '.' in every locale. The widest double
// takes 309 integer digits.
std::string fixedText(double value) {
    // Sign, 309 digits, point and six decimals make 317 characters, so the conversion cannot run
    // out of room. Small reals lose their digits: 1e-7 becomes "0.000000".
    char text[400];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}
}  // namespace

std::optional<std::string> readString(const Json::Value& json) {
    switch (json.type()) {
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            // Begin and end are used instead of a C string so that text with an embedded zero byte
            // keeps its full length.
            if (json.getString(&begin, &end))
                return std::string(begin, end);
            // A string value without a buffer counts as empty text, not as "no answer".
            return std::string();
        }
        case Json::intValue: return decimalText(json.asLargestInt());
        case Json::uintValue: return decimalText(json.asLargestUInt());
        case Json::realValue: return fixedText(json.asDouble());
        default: return std::nullopt;
    }
}

std::optional<float> readFloat(const Json::Value& json) noexcept {
    switch (json.type()) {
        case Json::nullValue: return 0.0f;
        case Json::booleanValue: return json.asBool() ? 1.0f : 0.0f;
        // Every 64-bit integer is within the float range.
        case Json::intValue: return static_cast<float>(json.asLargestInt());
        // Large integers are rounded, not refused: 16777217 becomes 16777216, as a float has 24
        // significant bits.
        case Json::uintValue: return static_cast<float>(json.asLargestUInt());
        case Json::realValue: {
            const double value = json.asDouble();
            // NaN fails every comparison, so without this branch it would be refused below.
            // Infinity passes neither test and gives nothing.
            if (std::isnan(value))
                return static_cast<float>(value);
            // Checked before the cast, because converting a double beyond the float range is
            // undefined.
            if (std::fabs(value) <= static_cast<double>(FLT_MAX))
                return static_cast<float>(value);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool readBool(const Json::Value& json) noexcept {
    switch (json.type()) {
        case Json::nullValue: return false;
        case Json::booleanValue: return json.asBool();
        case Json::intValue: return json.asLargestInt() != 0;
        case Json::uintValue: return json.asLargestUInt() != 0;
        case Json::realValue: {
            // Both zeros and NaN are false; a subnormal, however small, is true.
            const int kind = std::fpclassify(json.asDouble());
            return kind != FP_ZERO && kind != FP_NAN;
        }
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            // Only the length counts, so the texts "false" and "0" are both true.
            return json.getString(&begin, &end) && end != begin;
        }
        case Json::arrayValue:
        case Json::objectValue: return json.size() != 0;
    }
    return false;
}

std::optional<int32_t> readInt(const Json::Value& json) noexcept {
    switch (json.type()) {
        case Json::nullValue: return 0;
        case Json::booleanValue: return json.asBool() ? 1 : 0;
        case Json::intValue: {
            const Json::LargestInt value = json.asLargestInt();
            // Compared at full width before narrowing, so 4294967296 is refused rather than
            // wrapped to 0.
            if (value >= INT32_MIN && value <= INT32_MAX)
                return static_cast<int32_t>(value);
            return std::nullopt;
        }
        case Json::uintValue: {
            const Json::LargestUInt value = json.asLargestUInt();
            if (value <= static_cast<Json::LargestUInt>(INT32_MAX))
                return static_cast<int32_t>(value);
            return std::nullopt;
        }
        case Json::realValue: {
            // Truncation toward zero lands in range exactly for these (NaN fails).
            const double value = json.asDouble();
            // Both bounds are exact as doubles and lie one past the int32 limits: 2147483647.9
            // gives 2147483647, while 2147483648.0 is refused.
            if (value > -2147483649.0 && value < 2147483648.0)
                return static_cast<int32_t>(value);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<uint32_t> readUInt(const Json::Value& json) noexcept {
    switch (json.type()) {
        case Json::nullValue: return 0u;
        case Json::booleanValue: return json.asBool() ? 1u : 0u;
        case Json::intValue: {
            const Json::LargestInt value = json.asLargestInt();
            // The sign is tested first, so a negative number never reaches the unsigned cast.
            if (value >= 0 && value <= static_cast<Json::LargestInt>(UINT32_MAX))
                return static_cast<uint32_t>(value);
            return std::nullopt;
        }
        case Json::uintValue: {
            const Json::LargestUInt value = json.asLargestUInt();
            if (value <= UINT32_MAX)
                return static_cast<uint32_t>(value);
            return std::nullopt;
        }
        case Json::realValue: {
            // A negative real is refused even where truncation would give 0.
            const double value = json.asDouble();
            // Negative zero passes and gives 0; 4294967295.5 gives 4294967295.
            if (value >= 0.0 && value < 4294967296.0)
                return static_cast<uint32_t>(value);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

const Json::Value& member(const Json::Value& object, std::string_view key) noexcept {
    if (object.isObject()) {
        // find takes a begin and an end, so the key needs no terminator. The result points into
        // the object and is valid only while that object lives unchanged.
        if (const Json::Value* found = object.find(key.data(), key.data() + key.size()))
            return *found;
    }
    // A missing member and an explicit null look the same to the caller; one that must tell them
    // apart has to ask isMember.
    return Json::Value::nullSingleton();
}

std::vector<std::string> memberNames(const Json::Value& object) {
    // getMemberNames raises an error for arrays and scalars, hence the test.
    if (!object.isObject())
        return {};
    return object.getMemberNames();
}

}  // namespace zorv::json

QzVariantPtr variantFromJson(QzVariant::Type type, const Json::Value& json) {
    switch (type) {
        case QzVariant::Float: {
            const auto value = zorv::json::readFloat(json);
            return value ? makeFloatVariant(*value) : QzVariantPtr();
        }
        case QzVariant::String: {
            auto value = zorv::json::readString(json);
            return value ? makeStringVariant(std::move(*value)) : QzVariantPtr();
        }
        // The one type that takes any JSON: a text or an array replaces a Bool member, where the
        // other types may answer null and leave theirs.
        case QzVariant::Bool: return makeBoolVariant(zorv::json::readBool(json));
        case QzVariant::Int: {
            const auto value = zorv::json::readInt(json);
            return value ? makeIntVariant(*value) : QzVariantPtr();
        }
        case QzVariant::UInt: {
            const auto value = zorv::json::readUInt(json);
            return value ? makeUIntVariant(*value) : QzVariantPtr();
        }
        // A child is not rebuilt from JSON; QzModel::fromJsonKeys calls fromJson on the existing
        // one, so its holders and listeners stay attached.
        case QzVariant::Model: break;
    }
    return {};
}

bool variantWritesJson(const QzVariantPtr& value) noexcept {
    // variantToJson relies on this test before it dereferences value and modelValue, so a new type
    // that can be empty has to be covered here too.
    return value && (value->type != QzVariant::Model || value->modelValue != nullptr);
}

bool variantToJson(const QzVariantPtr& value, Json::Value& out) {
    if (!variantWritesJson(value))
        return false;
    switch (value->type) {
        // Widening is exact, so 0.1f is written as about 0.100000001490116 and not as 0.1.
        case QzVariant::Float: out = Json::Value(static_cast<double>(value->floatValue)); return true;
        case QzVariant::String: out = Json::Value(value->stringValue); return true;
        case QzVariant::Bool: out = Json::Value(value->boolValue); return true;
        case QzVariant::Int: out = Json::Value(static_cast<Json::Int>(value->intValue)); return true;
        case QzVariant::UInt: out = Json::Value(static_cast<Json::UInt>(value->uintValue)); return true;
        case QzVariant::Model: out = value->modelValue->toJson(); return true;
    }
    return false;
}
