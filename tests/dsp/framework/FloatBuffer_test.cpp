/*
 * Checks the length, storage and copy rules of a float buffer, and the string helpers that format
 * numbers and text. The buffer tests lean on one rule: resizing to the current length keeps the
 * samples, while another length gives zeros. Storage is either the buffer's own or, after refer,
 * an outside array that the buffer must neither outgrow nor free.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/StringFormat.h"
#include "tests/support/AllocationGuard.h"

using zorv::test::AllocationGuard;

TEST(FloatBuffer, ResizeKeepsOrZeroes) {
    FloatBuffer b;
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.data(), nullptr);
    b.clear();  // nothing on an empty buffer

    float* p = b.resize(8);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[i], 0.0f);
        p[i] = static_cast<float>(i + 1);
    }
    EXPECT_EQ(b.resize(8), p);  // same length: samples kept
    EXPECT_EQ(b[7], 8.0f);

    // The first four samples held 1 to 4 before this call, so shortening must clear as well, not
    // just cut.
    b.resize(4);  // another length: zeros
    EXPECT_EQ(b.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[i], 0.0f);

    b.resize(0);
    EXPECT_EQ(b.size(), 0);
    b.clear();
}

TEST(FloatBuffer, NegativeLengthIsEmpty) {
    FloatBuffer b;
    b.resize(4);
    EXPECT_NO_THROW(b.resize(-5));
    EXPECT_EQ(b.size(), 0);
}

TEST(FloatBuffer, CapacityIsKeptSoLengthChangesDoNotAllocate) {
    FloatBuffer b;
    b.reserve(4096);
    b.resize(4096);
    AllocationGuard guard;
    for (int n : {64, 17, 1, 4096, 0, 512}) {
        b.resize(n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(b[i], 0.0f);
        // Leaves a mark for a later, longer length to trip over: those at 63, 16 and 0 all lie
        // inside the 4096 run, which must read as zeros. Length 0 has no last sample to mark.
        if (n > 0)
            b[n - 1] = 1.0f;
    }
}

TEST(FloatBuffer, ReferAndCopies) {
    float external[3] = {1, 2, 3};
    FloatBuffer view;
    view.refer(external, 3);
    EXPECT_EQ(view.data(), external);
    EXPECT_FALSE(view.ownsSamples());
    FloatBuffer copy = view;  // deep copy
    EXPECT_NE(copy.data(), external);
    EXPECT_EQ(copy[2], 3.0f);
    view.resize(5);  // another length: storage of its own
    EXPECT_TRUE(view.ownsSamples());
    EXPECT_EQ(external[0], 1.0f);
    FloatBuffer moved = std::move(copy);
    EXPECT_EQ(moved.size(), 3);
    // A moved-from buffer must report length 0, not the old 3 with its samples gone.
    EXPECT_EQ(copy.size(), 0);
}

TEST(StringFormat, CutsAt2047Characters) {
    const std::string longText(3000, 'x');
    const std::string narrow = formatString("%s", longText.c_str());
    EXPECT_EQ(narrow.size(), 2047u);
    EXPECT_EQ(narrow, longText.substr(0, 2047));

    const std::wstring longWide(3000, L'y');
    const std::wstring wide = formatWString(L"%ls", longWide.c_str());
    EXPECT_EQ(wide.size(), 2047u);
    EXPECT_EQ(wide, longWide.substr(0, 2047));

    // The limit itself still fits: 2047 characters come back whole.
    const std::string exact(2047, 'z');
    EXPECT_EQ(formatString("%s", exact.c_str()), exact);
}

TEST(StringFormat, NumbersInTheCLocaleWhateverTheProcessLocale) {
    // de_DE may be missing; the C.UTF-8 or any comma locale shows the rule when present.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite what the returned pointer
    // refers to.
    const std::string keep = saved ? saved : "C";
    // If this locale isn't installed, the call returns null and changes nothing. Where it is,
    // plain printf formatting would give "4,5".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(formatWString(L"%1.1f", 4.5), L"4.5");
    EXPECT_EQ(formatString("%1.1f", 4.5), "4.5");
    EXPECT_EQ(formatWString(L"%d", 3), L"3");
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restore and later
    // tests keep their locale.
    std::setlocale(LC_NUMERIC, keep.c_str());
}

TEST(StringFormat, WideLength) {
    EXPECT_EQ(wstringLength(L""), 0);
    EXPECT_EQ(wstringLength(nullptr), 0);
    EXPECT_EQ(wstringLength(L"abc"), 3);
}

TEST(FloatBuffer, AddGainAndCopyKeepToTheLengths) {
    FloatBuffer a, b, shorter;
    a.resize(4);
    b.resize(4);
    shorter.resize(2);
    for (int i = 0; i < 4; ++i) {
        a[i] = static_cast<float>(i);
        b[i] = 10.0f;
    }
    shorter[0] = shorter[1] = 5.0f;

    b.addFrom(a);
    EXPECT_EQ(b[3], 13.0f);
    // Adding over the common length would make b[0] 15 instead of 10.
    b.addFrom(shorter);  // lengths differ: nothing added
    shorter.addFrom(b);
    EXPECT_EQ(b[0], 10.0f);
    EXPECT_EQ(shorter[0], 5.0f);

    b.applyGain(0.5f);
    EXPECT_EQ(b[3], 6.5f);
    FloatBuffer empty;
    empty.applyGain(2.0f);
    empty.addFrom(empty);

    // A copy never passes either length.
    copyFloatBuffer(shorter, b);
    EXPECT_EQ(shorter[1], 5.5f);
    copyFloatBuffer(b, a);
    EXPECT_EQ(b[3], 3.0f);
    float tail[6] = {1, 2, 3, 4, 5, 6};
    FloatBuffer view;
    view.refer(tail, 3);
    // The destination comes first. Four samples are offered to a view of three, so tail[2] becomes
    // 2 while tail[3] keeps its 4; one sample too many would make it 3.
    copyFloatBuffer(view, b);
    EXPECT_EQ(tail[2], 2.0f);
    EXPECT_EQ(tail[3], 4.0f);
    copyFloatBuffer(empty, b);
    copyFloatBuffer(b, empty);
    EXPECT_EQ(b[3], 3.0f);
}
