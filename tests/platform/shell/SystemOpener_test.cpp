#include "platform/shell/SystemOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RecordingXdgOpen.h"

using zorv::shell::openWithSystem;
using zorv::test::RecordingXdgOpen;

namespace {

struct Problems {
    std::vector<std::string> reasons;
    zorv::shell::OpenProblem sink() {
        return [this](const std::string& reason) { reasons.push_back(reason); };
    }
};

}  // namespace

// Shell characters, blanks and quotes reach xdg-open as one argument, as
// they stand: nothing reads the text as a command.
TEST(SystemOpener, PassesTheTextAsOneArgument) {
    for (const std::string text : {"spotify:track;$(id)", "spotify:a b 'c' \"d\" `e` | f > g", "/tmp/a folder"}) {
        SCOPED_TRACE(text);
        RecordingXdgOpen opener;
        Problems problems;
        EXPECT_TRUE(openWithSystem(text, problems.sink()));
        const auto arguments = opener.waitForCall();
        ASSERT_TRUE(arguments.has_value());
        EXPECT_EQ(*arguments, std::vector<std::string>{text});
        EXPECT_TRUE(problems.reasons.empty());
        // Ours may be the host's pipes: the opener must not read or write them.
        EXPECT_EQ(opener.standardStreams(), (std::vector<std::string>{"/dev/null", "/dev/null"}));
    }
}

// Texts xdg-open would misread are refused before anything starts.
TEST(SystemOpener, RefusesEmptyTextsAndOptions) {
    using namespace std::string_literals;
    RecordingXdgOpen opener;
    for (const std::string& text : {""s, "-"s, "--help"s, "-x spotify:a"s, "spotify:\0x"s}) {
        SCOPED_TRACE(text);
        Problems problems;
        EXPECT_FALSE(openWithSystem(text, problems.sink()));
        EXPECT_EQ(problems.reasons.size(), 1u);
    }
    EXPECT_FALSE(opener.waitForCall(std::chrono::milliseconds(200)).has_value());
}

TEST(SystemOpener, AMissingOpenerIsReported) {
    RecordingXdgOpen none(RecordingXdgOpen::Mode::missing);
    Problems problems;
    EXPECT_FALSE(openWithSystem("spotify:track:1", problems.sink()));
    ASSERT_EQ(problems.reasons.size(), 1u);
    EXPECT_NE(problems.reasons[0].find("xdg-open not found"), std::string::npos) << problems.reasons[0];
    EXPECT_FALSE(openWithSystem("spotify:track:1"));  // without a sink too
}
