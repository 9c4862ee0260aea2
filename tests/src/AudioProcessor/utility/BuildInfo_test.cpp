/*
 * Pins the exact texts of the version and build information and the results of two small string
 * helpers. The texts are first checked with fixed inputs and then, for the running build, against
 * a shape, because its commit and time change with each build.
 */
#include "src/AudioProcessor/utility/BuildInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// '#' a digit, 'h' a lower-case hex digit, '?' any character, else itself.
bool matchesShape(const std::string& text, const std::string& shape) {
    // There is no wildcard for a run of characters, so the lengths must agree, and the loop can
    // use one index for both.
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char t = text[i];
        const char s = shape[i];
        const bool digit = t >= '0' && t <= '9';
        // '#' and 'h' are tested first and so can never stand for themselves: an 'h' in a shape
        // accepts "7" or "c" but not "h".
        const bool ok = s == '#' ? digit : s == 'h' ? digit || (t >= 'a' && t <= 'f') : s == '?' || s == t;
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

TEST(BuildInfo, ModuleVersionText) {
    // An empty version gives a fixed fallback, which does not get the ".Release" ending.
    EXPECT_EQ(zorv::moduleVersionString(""), "1.0.0.NoVer");
    EXPECT_EQ(zorv::moduleVersionString("1.5.0.12"), "1.5.0.12.Release");
    // The build embeds the project's version.
    EXPECT_EQ(zorv::embeddedVersion(), ZORV_TEST_PROJECT_VERSION);
}

TEST(BuildInfo, BuildInfoText) {
    const std::string revision = "0123456789abcdef0123456789abcdef01234567";
    EXPECT_EQ(zorv::buildInfoString(zorv::moduleVersionString("1.5.0.12"), revision, "15:38:19", "Nov  8 2016"),
              "\nZorv Plugin version 1.5.0.12.Releasecommit: " + revision + "\nBuilt at 15:38:19 Nov  8 2016\t");

    const std::string real = getBuildInfoString();
    // A '%' left in the text would be a placeholder that was never filled in.
    EXPECT_EQ(real.find('%'), std::string::npos);
    const std::string head = "\nZorv Plugin version " + getModuleVersionString() + "commit: ";
    ASSERT_TRUE(real.starts_with(head)) << real;
    // The compiler's date pads a one-digit day with a blank, as in "Nov  8 2016", so the first
    // place of the day may be any character.
    EXPECT_TRUE(matchesShape(real.substr(head.size()), std::string(40, 'h') + "\nBuilt at ##:##:## ??? ?# ####\t"))
        << real;
}

TEST(BuildInfo, EnsureTrailingSeparator) {
    const std::pair<std::wstring, std::wstring> cases[] = {{L"/a", L"/a/"}, {L"/a/", L"/a/"}, {L"", L"/"}};
    // Taken by copy, since the function changes its argument and the table is const.
    for (auto [path, expected] : cases) {
        ensureTrailingBackslash(path);
        EXPECT_EQ(path, expected);
    }
}

TEST(BuildInfo, CopyStringRangeWidensSignedBytesThroughSixteenBits) {
    // 0xE9 is -23 as a signed byte. Sign extension to 16 bits gives 0xFFE9, and the wider wchar_t
    // then takes that value without extending it further.
    EXPECT_EQ(copyStringRange("\x41\xE9"), (std::wstring{L'\x0041', L'\xFFE9'}));
    EXPECT_EQ(copyStringRange("\x80"), std::wstring{L'\xFF80'});
    EXPECT_EQ(copyStringRange("\x7F"), std::wstring{L'\x007F'});
    EXPECT_EQ(copyStringRange("\xFF"), std::wstring{L'\xFFFF'});
    EXPECT_EQ(copyStringRange(""), std::wstring());
}
