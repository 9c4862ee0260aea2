/*
 * Checks the lines a scope logger writes on entry and exit, for nested scopes and for one left by
 * an exception. A LogCapture collects the lines, messages strips their prefixes, and at builds the
 * text expected.
 */
#include "import/QzModel/ScopeLogger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/juce/LogCapture.h"

using zorv::test::LogCapture;

namespace {
// The part of a line after the time and ids.
std::vector<std::string> messages(const LogCapture& log) {
    std::vector<std::string> out;
    // The search stops at the first "] ", which ends the prefix; the location's own bracket is
    // followed by a newline.
    for (const auto& line : log.lines())
        out.push_back(line.substr(line.find("] ") + 2));
    return out;
}

std::string at(const char* text, int line) {
    return std::string(text) + "\t[ScopeLogger_test.cpp:" + std::to_string(line) + "]\n";
}
}  // namespace

TEST(ScopeLogger, NestedScopesLogEntryAndExitWithTheirOwnLocation) {
    LogCapture log;
    int outer = 0;
    int inner = 0;
    {
        ScopeLogger a(__FILE__, __LINE__, "A");
        // Must stay directly below the logger, since the expected line number is counted back from
        // here.
        outer = __LINE__ - 1;
        {
            QZ_SCOPE_LOG("B");
            inner = __LINE__ - 1;
        }
    }
    EXPECT_EQ(messages(log), (std::vector<std::string>{at("-->\tA", outer), at("-->\tB", inner),
                                                       at("<--\tB", inner), at("<--\tA", outer)}));
}

TEST(ScopeLogger, LogsTheExitWhenLeftByAnException) {
    LogCapture log;
    int line = 0;
    EXPECT_THROW(
        {
            QZ_SCOPE_LOG(__func__);
            line = __LINE__ - 1;
            throw std::runtime_error("pack unreadable");
        },
        std::runtime_error);
    // GoogleTest puts the body of a TEST into a method called TestBody, which is what __func__
    // yields.
    const std::string name = "TestBody";
    EXPECT_EQ(messages(log), (std::vector<std::string>{at(("-->\t" + name).c_str(), line),
                                                       at(("<--\t" + name).c_str(), line)}));
}
