#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/QzModel/QzVariant.h"

// The one way a model reads JSON. JsonCpp's own as…() conversions throw on
// values a file may well hold (asBool of a text, asInt of 1e12, asUInt of
// -1) and print reals in their shortest form; these never throw, follow the
// member table of the model values, and answer nothing (std::nullopt) for a
// JSON value the member's type cannot take, so the member keeps its value.
//
// They go by the value's type(), not by isInt() and the like, which are also
// true for an integral real: 2.0 read as text is "2.000000", not "2".
namespace zorv::json {

// Text as it stands; an integer as its full decimal text; a real in fixed
// point with six decimals and '.' whatever the locale. Null, bool, array and
// object give nothing.
std::optional<std::string> readString(const Json::Value& json);
// Any number within the float range, a bool as 1 or 0, null as 0. Text,
// array, object and numbers beyond the float range give nothing.
std::optional<float> readFloat(const Json::Value& json) noexcept;
// Null, zeros, "", [] and {} are false; everything else is true.
bool readBool(const Json::Value& json) noexcept;
// Integers within the range; reals truncated toward zero when the result is
// within it; a bool as 1 or 0; null as 0. Anything else gives nothing.
std::optional<int32_t> readInt(const Json::Value& json) noexcept;
// As readInt; a negative number (also -0.5) gives nothing.
std::optional<uint32_t> readUInt(const Json::Value& json) noexcept;

// The member of an object, or a JSON null when the member is missing or the
// value is not an object (where JsonCpp's operator[] would throw).
const Json::Value& member(const Json::Value& object, std::string_view key) noexcept;
// The member names of an object in JsonCpp's order (byte-wise sorted); none
// for anything else.
std::vector<std::string> memberNames(const Json::Value& object);

}  // namespace zorv::json

// A new value of the given type read from JSON, or null when the JSON cannot
// be taken (and for Model, which a child reads in place).
QzVariantPtr variantFromJson(QzVariant::Type type, const Json::Value& json);

// The JSON form of a value: Float a real (the float widened, so it reads back
// as the same float), String a string, Bool a boolean, Int a signed and UInt
// an unsigned integer, Model the child's toJson. False, with `out` untouched,
// for a null value (and a Model value without a child): nothing is written.
bool variantToJson(const QzVariantPtr& value, Json::Value& out);
// Whether variantToJson writes anything for the value.
bool variantWritesJson(const QzVariantPtr& value) noexcept;
