#pragma once

#include <optional>
#include <string>

// The display that every window test shares: one Xvfb per test run,
// started by the CTest fixture "zorv_display" (tests carry the label
// "display"; `zorv_add_test(... DISPLAY)` adds both).
//
//   TEST(Window, Shows) {
//       if (!zorv::test::useFixtureDisplay())
//           GTEST_SKIP() << "no display";
//       ...
//   }
namespace zorv::test {

// ":N" of the fixture's running server; none when it did not start (no
// Xvfb) or the test runs outside CTest.
std::optional<std::string> fixtureDisplay();

// Sets DISPLAY to the fixture's display for this process and its children;
// false (DISPLAY untouched) when there is none.
bool useFixtureDisplay();

}  // namespace zorv::test
