#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

// The one way a native command reads its parameter. The page (or another
// instance) may send any JSON at all, and JsonCpp's own conversions throw on
// much of it (asInt of a text or of 1e12, operator[] of a value of the other
// kind), so commands never touch the raw value: they read through these,
// which never throw, never assert and never add members.
//
// A missing member, and a value of a type the read cannot take, reads as 0,
// as empty text or as false. The try… forms answer nothing instead, for
// commands that must ignore a bad value rather than act on 0.
//
//   const int bank = zorv::native::readInt(context.parameter, "bank_id");
//   if (const auto index = zorv::native::tryInt(context.parameter, "index")) …
//
// The models' converters (import/QzModel/QzJson.h) follow the model values'
// own table; this one is the page's and stays apart from it.
namespace zorv::native {

// The member `key` of an object; JSON null for anything else or when absent.
const Json::Value& member(const Json::Value& value, std::string_view key) noexcept;
// Element `index` of an array when 0 <= index < size; JSON null otherwise.
const Json::Value& element(const Json::Value& value, int index) noexcept;

// Integers within the int range; reals within it, cut toward zero; a bool as
// 0 or 1. Nothing for text, arrays, objects, null and numbers out of range.
std::optional<int> tryInt(const Json::Value& value) noexcept;
// Any number or bool, as float. Nothing for other types and for a number
// whose float is not finite (1e300).
std::optional<float> tryFloat(const Json::Value& value) noexcept;
// A bool as it is; a number as "not zero" (NaN counts as zero). Nothing for
// text, arrays, objects and null.
std::optional<bool> tryBool(const Json::Value& value) noexcept;
// Text as it is; a number or bool as JsonCpp writes it ("3", "3.5", "true").
// Nothing for arrays, objects and null.
std::optional<std::string> tryText(const Json::Value& value);

int readInt(const Json::Value& value) noexcept;
float readFloat(const Json::Value& value) noexcept;
bool readBool(const Json::Value& value) noexcept;
std::string readText(const Json::Value& value);

// The same, of the member `key` of an object.
std::optional<int> tryInt(const Json::Value& object, std::string_view key) noexcept;
std::optional<float> tryFloat(const Json::Value& object, std::string_view key) noexcept;
std::optional<bool> tryBool(const Json::Value& object, std::string_view key) noexcept;
std::optional<std::string> tryText(const Json::Value& object, std::string_view key);
int readInt(const Json::Value& object, std::string_view key) noexcept;
float readFloat(const Json::Value& object, std::string_view key) noexcept;
bool readBool(const Json::Value& object, std::string_view key) noexcept;
std::string readText(const Json::Value& object, std::string_view key);

// A number sent as text: leading blanks, an optional sign and the digits up
// to the first other character ("3" is 3, "-2x" is -2, "abc" and "" are 0).
// Beyond the int range it saturates at INT_MIN or INT_MAX, so a range check
// after it refuses the value instead of meeting a wrapped one.
int textToInt(std::string_view text) noexcept;

}  // namespace zorv::native
