/*
 * Checks how JSON parameters turn into int, float, bool and text, and how members, elements and
 * leading numbers in text are looked up. A table drives the conversions: each row is parsed once
 * and then read directly, as a member of an object and as an element of an array. The try forms
 * answer nullopt where a value has no reading of the wanted type, and the read forms turn that
 * into zero, false or an empty text. The remaining tests cover numbers the parser cannot deliver,
 * lookups in values of the wrong kind, and text-to-int conversion at the limits of int.
 */
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <climits>
#include <limits>
#include <optional>
#include <string>

#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"

namespace native = zorv::native;

namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns one. After a failed parse the test goes on with whatever value holds.
Json::Value parsed(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(native::parseJsonText(text, value)) << text;
    return value;
}

// One JSON value and what each read gives of it; nullopt is "missing", which
// the read… forms answer as 0, 0.0f, false and "".
struct ReadRow {
    const char* json;
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<bool> asBool;
    std::optional<std::string> asText;
};

// Reals are cut toward zero before the int range is checked: 2147483647.9 becomes INT_MAX and
// -2147483648.9 becomes INT_MIN, while 2147483648.0 has no int reading. A float only has to be in
// range, not exact, so 2147483647 reads as 2147483648.0f. 1e300 is too large for a float yet still
// counts as true. Numbers and booleans have a text form, but a text such as "3" is not converted
// to a number here.
const ReadRow kReadRows[] = {
    {"3", 3, 3.0f, true, "3"},
    {"-7", -7, -7.0f, true, "-7"},
    {"0", 0, 0.0f, false, "0"},
    {"3.5", 3, 3.5f, true, "3.5"},
    {"-3.9", -3, -3.9f, true, "-3.8999999999999999"},
    {"0.0", 0, 0.0f, false, "0.0"},
    {"2147483647", INT_MAX, 2147483648.0f, true, "2147483647"},
    {"-2147483648", INT_MIN, -2147483648.0f, true, "-2147483648"},
    {"2147483648", std::nullopt, 2147483648.0f, true, "2147483648"},
    {"-2147483649", std::nullopt, -2147483648.0f, true, "-2147483649"},
    {"18446744073709551615", std::nullopt, 18446744073709551615.0f, true, "18446744073709551615"},
    {"2147483647.9", INT_MAX, 2147483648.0f, true, "2147483647.9000001"},
    {"-2147483648.9", INT_MIN, -2147483648.0f, true, "-2147483648.9000001"},
    {"2147483648.0", std::nullopt, 2147483648.0f, true, "2147483648.0"},
    {"1e300", std::nullopt, std::nullopt, true, "1.0000000000000001e+300"},
    {"true", 1, 1.0f, true, "true"},
    {"false", 0, 0.0f, false, "false"},
    {"\"3\"", std::nullopt, std::nullopt, std::nullopt, "3"},
    {"\"\"", std::nullopt, std::nullopt, std::nullopt, ""},
    {"\"true\"", std::nullopt, std::nullopt, std::nullopt, "true"},
    {"[1]", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"[]", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"{\"a\":1}", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};

TEST(NativeParameter, EveryTypeReadsAsTheTableSays) {
    for (const auto& row : kReadRows) {
        // Adds the row's JSON to any failure message, since the expectations below are the same
        // lines for each row.
        SCOPED_TRACE(row.json);
        const Json::Value value = parsed(row.json);
        EXPECT_EQ(native::tryInt(value), row.asInt);
        EXPECT_EQ(native::tryFloat(value), row.asFloat);
        EXPECT_EQ(native::tryBool(value), row.asBool);
        EXPECT_EQ(native::tryText(value), row.asText);
        // The read forms have to match the try forms with the type's zero value in place of
        // nullopt.
        EXPECT_EQ(native::readInt(value), row.asInt.value_or(0));
        EXPECT_EQ(native::readFloat(value), row.asFloat.value_or(0.0f));
        EXPECT_EQ(native::readBool(value), row.asBool.value_or(false));
        EXPECT_EQ(native::readText(value), row.asText.value_or(""));

        // The same value as a member, and as an element, reads the same.
        Json::Value holder(Json::objectValue);
        holder["k"] = value;
        EXPECT_EQ(native::tryInt(holder, "k"), row.asInt);
        EXPECT_EQ(native::tryFloat(holder, "k"), row.asFloat);
        EXPECT_EQ(native::tryBool(holder, "k"), row.asBool);
        EXPECT_EQ(native::tryText(holder, "k"), row.asText);
        Json::Value list(Json::arrayValue);
        list.append(value);
        EXPECT_EQ(native::tryInt(native::element(list, 0)), row.asInt);
        EXPECT_EQ(native::tryText(native::element(list, 0)), row.asText);
    }
}

// Values only code can make: a NaN or an infinity never comes out of the parser.
TEST(NativeParameter, NonFiniteRealsReadAsMissing) {
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it must read as
    // missing just like an infinity.
    for (const double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e39}) {
        SCOPED_TRACE(number);
        const Json::Value value(number);
        EXPECT_EQ(native::tryInt(value), std::nullopt);
        EXPECT_EQ(native::tryFloat(value), std::nullopt);
        EXPECT_EQ(native::readFloat(value), 0.0f);
    }
    // NaN is the exception among these numbers: as a bool it has a reading, and that is false,
    // although it compares unequal to zero.
    EXPECT_EQ(native::tryBool(Json::Value(std::numeric_limits<double>::quiet_NaN())), false);
}

TEST(NativeParameter, MembersAndElementsOfTheWrongKindAreNullAndNothingIsAdded) {
    const Json::Value parameter = parsed(
        R"({"bank_id": "3", "index": [1], "preset_id": 4,
            "nested": {"list": [{"k": 2.5}, "x"]}})");
    // Kept for the comparison at the end. JsonCpp's non-const operator[] inserts a null member
    // when a key is absent, and a lookup that did so would make the two values differ.
    const Json::Value before = parameter;

    EXPECT_EQ(native::readInt(parameter, "preset_id"), 4);
    EXPECT_EQ(native::readInt(parameter, "bank_id"), 0);
    // bank_id holds the text "3", so readInt gives 0; a caller that accepts numbers sent as text
    // has to go through readText and textToInt.
    EXPECT_EQ(native::textToInt(native::readText(parameter, "bank_id")), 3);
    EXPECT_EQ(native::readInt(parameter, "index"), 0);
    // The array [1] has no int reading itself, but its element 0 does.
    EXPECT_EQ(native::readInt(native::element(native::member(parameter, "index"), 0)), 1);
    const Json::Value& list = native::member(native::member(parameter, "nested"), "list");
    EXPECT_EQ(native::readFloat(native::member(native::element(list, 0), "k")), 2.5f);
    EXPECT_EQ(native::readText(native::element(list, 1)), "x");

    const Json::Value wrongKinds[] = {Json::Value(), parsed("[1, 2]"), parsed("\"text\""), parsed("3"),
                                      parsed("true")};
    // A lookup by key in null, an array, a text, a number or a boolean has to give null. JsonCpp's
    // own operator[] with a key asserts on values that are neither object nor null.
    for (const auto& value : wrongKinds) {
        EXPECT_TRUE(native::member(value, "k").isNull()) << value.toStyledString();
        EXPECT_EQ(native::readInt(value, "k"), 0) << value.toStyledString();
    }
    EXPECT_TRUE(native::member(parameter, "missing").isNull());
    EXPECT_TRUE(native::element(parameter, 0).isNull());  // an object is no array
    // The list has two elements, so -1, 2 and INT_MAX probe just below, just above and far beyond
    // the valid indices 0 and 1.
    EXPECT_TRUE(native::element(list, -1).isNull());
    EXPECT_TRUE(native::element(list, 2).isNull());
    EXPECT_TRUE(native::element(list, INT_MAX).isNull());
    EXPECT_TRUE(native::element(native::element(list, 1), 0).isNull());  // a text is no array
    EXPECT_EQ(parameter, before);
}

TEST(NativeParameter, TextToIntReadsTheLeadingNumberAndSaturates) {
    // Leading white space and one sign are accepted, then digits are read up to the first other
    // character: "12 34" gives 12, "0x1A" stops at the x and gives 0. In "- 3" no digit follows
    // the sign directly, so the result is 0. Numbers outside the int range stick to the nearer
    // limit, so "2147483648" gives INT_MAX rather than wrapping to a negative number.
    const std::pair<const char*, int> cases[] = {
        {"3", 3},
        {"abc", 0},
        {"-2x", -2},
        {"", 0},
        {"  +42", 42},
        {"\t\n-5", -5},
        {"007", 7},
        {"12 34", 12},
        {"- 3", 0},
        {"+", 0},
        {"0x1A", 0},
        {"3.9", 3},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(native::textToInt(text), expected) << '"' << text << '"';
}

}  // namespace
