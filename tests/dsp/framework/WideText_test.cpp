/*
 * Decodes a table of byte strings and compares the result exactly, then encodes it again and
 * compares that with validUtf8 of the same bytes.
 */
#include "dsp/framework/WideText.h"

#include <gtest/gtest.h>

using DSPLib::utf8ToWide;
using DSPLib::wideToUtf8;

TEST(WideText, Utf8ToWideDecodesScalarsAndReplacesEachIllFormedByte) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // A cut sequence costs one replacement per byte: E2 82 without its AC gives two. The last row
    // passes its length, since a plain literal would end at the embedded zero.
    const Case cases[] = {
        {"Dummy", L"Dummy"},
        {"D\xC3\xA9lai \xE2\x82\xAC \xF0\x9F\x8E\xB8", L"D\u00e9lai \u20ac \U0001F3B8"},
        {"Dr\xFFve", L"Dr\uFFFDve"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},          // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"cut \xE2\x82", L"cut \uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToWide(c.utf8), c.wide) << c.utf8;
        // Well-formed text survives the way back; ill-formed text comes back valid.
        EXPECT_EQ(wideToUtf8(utf8ToWide(c.utf8)), DSPLib::validUtf8(c.utf8)) << c.utf8;
    }
}
