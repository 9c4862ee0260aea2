/*
 * Checks the scripts that promise answers run in a web view and what they leave in the log. A
 * recording web view keeps the script texts while a log capture collects the lines, so each test
 * can compare the two. Settling a promise logs its script, except that a value with a token is
 * replaced by a placeholder; keeping a promise logs nothing, even when the web view is missing or
 * throws.
 */
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/webview/RecordingWebview.h"

using dispatch_test::logged;
using zorv::test::LogCapture;
using zorv::test::RecordingWebview;

namespace {

// Builds an object with a single member, which is enough for the promise values used here.
Json::Value object(const char* key, Json::Value value) {
    Json::Value made(Json::objectValue);
    made[key] = std::move(value);
    return made;
}

TEST(Promises, KeepPromiseRunsItsScriptAndLogsNothing) {
    LogCapture log;
    RecordingWebview webview;
    NativeCommandHandler::keepPromise(&webview, 7);
    // Spells INT_MIN as a subtraction because 2147483648 does not fit an int, so its negation
    // would not be an int literal.
    NativeCommandHandler::keepPromise(&webview, -2147483647 - 1);
    EXPECT_EQ(webview.scripts(), (std::vector<std::string>{"Native.keepPromise(7)", "Native.keepPromise(-2147483648)"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(Promises, PerformPromiseActionRunsTheStyledValueAndLogsTheScript) {
    LogCapture log;
    RecordingWebview webview;
    NativeCommandHandler::performPromiseAction(&webview, NativeCommandHandler::kResolve, 7, object("valid", true));
    NativeCommandHandler::performPromiseAction(&webview, NativeCommandHandler::kReject, 8, Json::Value());
    // The styled JSON text ends with a newline of its own, which is why one stands before the
    // closing parenthesis.
    const std::string resolved = "Native.promiseAction(7,'resolve',{\n   \"valid\" : true\n}\n)";
    EXPECT_EQ(webview.scripts(), (std::vector<std::string>{resolved, "Native.promiseAction(8,'reject',null\n)"}));
    EXPECT_TRUE(logged(log, "-->\tNativeCommandHandler::performPromiseAction"));
    EXPECT_TRUE(logged(log, "execute script: " + resolved));
    EXPECT_TRUE(logged(log, "<--\tNativeCommandHandler::performPromiseAction"));
}

TEST(Promises, ALoginTokenNeverReachesTheLog) {
    LogCapture log;
    RecordingWebview webview;
    NativeCommandHandler::performPromiseAction(&webview, NativeCommandHandler::kResolve, 3,
                                               object("token", "abc-secret"));
    // ASSERT stops the test here, because the next line indexes the first script.
    ASSERT_EQ(webview.scripts().size(), 1u);
    EXPECT_NE(webview.scripts()[0].find("abc-secret"), std::string::npos);
    // The page must receive the real token, checked above, while the log gets only the
    // placeholder.
    EXPECT_FALSE(log.contains("abc-secret"));
    EXPECT_TRUE(log.contains("execute script: Native.promiseAction(3,'resolve',<value with a token, not logged>)"));
}

TEST(Promises, AMissingOrDeadWebviewCostsAtMostALogLine) {
    LogCapture log;
    NativeCommandHandler::keepPromise(nullptr, 1);
    NativeCommandHandler::performPromiseAction(nullptr, NativeCommandHandler::kResolve, 1, object("token", "t0k"));
    EXPECT_TRUE(log.contains("no web view, script not run: Native.promiseAction(1,'resolve',<value with a token"));
    EXPECT_FALSE(log.contains("t0k"));

    RecordingWebview webview;
    webview.setThrowing(true);
    EXPECT_NO_THROW(NativeCommandHandler::keepPromise(&webview, 2));
    EXPECT_NO_THROW(NativeCommandHandler::performPromiseAction(&webview, NativeCommandHandler::kReject, 2, 0));
    // Two calls threw but one line is expected: keepPromise swallows the failure silently and
    // performPromiseAction reports it. The earlier line about the null web view has other wording
    // and is not counted.
    EXPECT_EQ(log.count("script not run, the page cannot be reached"), 1);
}

}  // namespace
