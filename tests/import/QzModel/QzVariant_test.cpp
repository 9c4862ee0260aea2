#include "import/QzModel/QzVariant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <string>
#include <type_traits>

#include "import/QzModel/QzModel.h"
#include "tests/import/QzModel/TestModels.h"

using zorv::test::TestModel;

static_assert(!std::is_copy_constructible_v<QzVariant> && !std::is_copy_assignable_v<QzVariant>,
              "values are shared through QzVariantPtr only");

namespace {
struct Fields {
    QzVariant::Type type;
    float floatValue;
    std::string stringValue;
    bool boolValue;
    int32_t intValue;
    uint32_t uintValue;
    bool hasModel;
};

void expectFields(const char* name, const QzVariantPtr& value, const Fields& want) {
    SCOPED_TRACE(name);
    ASSERT_NE(variantPtrGet(value), nullptr);
    EXPECT_EQ(value->type, want.type);
    // The readers read one field each, whatever the type: the other fields
    // are the zeros a reader of another type answers.
    EXPECT_EQ(variantToFloat(value), want.floatValue);
    EXPECT_EQ(variantToString(value), want.stringValue);
    EXPECT_EQ(variantToBool(value), want.boolValue);
    EXPECT_EQ(variantToInt(value), want.intValue);
    EXPECT_EQ(variantToUInt(value), want.uintValue);
    EXPECT_EQ(variantToModel(value) != nullptr, want.hasModel);
}
}  // namespace

TEST(QzVariant, EachConstructorSetsItsFieldAndZeroesTheOthers) {
    expectFields("float", makeFloatVariant(-2.5f), {QzVariant::Float, -2.5f, "", false, 0, 0, false});
    expectFields("string", makeStringVariant("amp"), {QzVariant::String, 0, "amp", false, 0, 0, false});
    expectFields("c string", makeCStringVariant("cab"), {QzVariant::String, 0, "cab", false, 0, 0, false});
    expectFields("null c string", makeCStringVariant(nullptr), {QzVariant::String, 0, "", false, 0, 0, false});
    expectFields("bool", makeBoolVariant(true), {QzVariant::Bool, 0, "", true, 0, 0, false});
    expectFields("int", makeIntVariant(-7), {QzVariant::Int, 0, "", false, -7, 0, false});
    expectFields("uint", makeUIntVariant(4294967295u), {QzVariant::UInt, 0, "", false, 0, 4294967295u, false});
    expectFields("model", makeModelVariant(new TestModel), {QzVariant::Model, 0, "", false, 0, 0, true});
}

TEST(QzVariant, ReadersOfTheNullValueAnswerZero) {
    const QzVariantPtr none;
    EXPECT_EQ(variantToFloat(none), 0.0f);
    EXPECT_EQ(variantToString(none), "");
    EXPECT_FALSE(variantToBool(none));
    EXPECT_EQ(variantToInt(none), 0);
    EXPECT_EQ(variantToUInt(none), 0u);
    EXPECT_EQ(variantToModel(none), nullptr);
    EXPECT_EQ(variantPtrGet(none), nullptr);
}

TEST(QzVariant, TextForm) {
    const struct {
        QzVariantPtr value;
        const char* text;
    } rows[] = {
        {makeFloatVariant(0.5f), "0.5"},
        {makeFloatVariant(1000000.0f), "1e+06"},
        {makeFloatVariant(0.1f), "0.1"},
        {makeFloatVariant(123.456f), "123.456"},
        {makeBoolVariant(true), "1"},
        {makeBoolVariant(false), "0"},
        {makeIntVariant(-7), "-7"},
        {makeUIntVariant(4294967295u), "4294967295"},
        {makeStringVariant("x"), "x"},
        {makeModelVariant(new TestModel), "TestModel"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.value->toString(), row.text);
}

namespace {
// A decimal comma, as a host may set for the whole process.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};
}  // namespace

TEST(QzVariant, TextFormKeepsThePointUnderAnotherLocale) {
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const std::string text = makeFloatVariant(0.5f)->toString();
    std::locale::global(before);
    EXPECT_EQ(text, "0.5");
}

TEST(QzVariant, TheLastHolderOfAModelValueDeletesTheChildOnce) {
    int deletions = 0;
    QzVariantPtr first = makeModelVariant(new TestModel({}, &deletions));
    QzVariantPtr second;
    variantPtrAssign(second, first);
    releaseVariantPtr(first);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(variantToModel(second)->className(), "TestModel");
    releaseVariantPtr(second);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(variantPtrGet(second), nullptr);
}

TEST(QzValueMap, KeysInByteOrderAndGetInsertsNothing) {
    QzValueMap map = variantMapInit();
    // Upper case before lower case, and UTF-8 lead bytes after all of ASCII.
    variantMapAt(map, "\xc3\xa9tage") = makeIntVariant(3);
    variantMapAt(map, "b") = makeIntVariant(2);
    variantMapAt(map, "B") = makeIntVariant(1);
    EXPECT_EQ(variantMapKeys(map), (std::vector<std::string>{"B", "b", "\xc3\xa9tage"}));

    EXPECT_EQ(variantMapGet(map, "missing"), nullptr);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(variantToInt(variantMapGet(map, "b")), 2);

    // The copy shares the values; a slot found again is the same slot.
    const QzValueMap copy = variantMapCopy(map);
    EXPECT_EQ(variantMapGet(copy, "B"), variantMapGet(map, "B"));
    EXPECT_EQ(&variantMapAt(map, "b"), &variantMapAt(map, "b"));
    EXPECT_EQ(variantMapAt(map, "new"), nullptr);
    EXPECT_EQ(map.size(), 4u);
}
