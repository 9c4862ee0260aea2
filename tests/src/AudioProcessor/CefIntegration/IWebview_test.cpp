/*
 * Checks that a quiet script call turns an unreachable page into a false result and one log line
 * per webview, while a direct call still raises.
 */
#include "src/AudioProcessor/CefIntegration/IWebview.h"

#include <gtest/gtest.h>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeException.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/webview/RecordingWebview.h"

using zorv::test::LogCapture;
using zorv::test::RecordingWebview;

TEST(QuietScripts, AnUnreachablePageCostsOneLogLinePerWebview) {
    LogCapture log;
    RecordingWebview first;
    RecordingWebview second;
    EXPECT_TRUE(first.evaluateJavaScriptQuietly("Native.keepPromise(1)"));
    first.setThrowing(true);
    second.setThrowing(true);
    EXPECT_THROW(first.evaluateJavaScript("direct"), zorv::pipe::CPipeException);
    EXPECT_FALSE(first.evaluateJavaScriptQuietly("Native.keepPromise(2)"));
    EXPECT_FALSE(first.evaluateJavaScriptQuietly("Native.keepPromise(3)"));
    EXPECT_FALSE(second.evaluateJavaScriptQuietly("Native.keepPromise(4)"));
    // Three quiet calls failed on two webviews: the second failure of `first` adds no line.
    EXPECT_EQ(log.count("script not run, the page cannot be reached (broken pipe)"), 2);

    first.setThrowing(false);
    EXPECT_TRUE(first.evaluateJavaScriptQuietly("Native.keepPromise(5)"));
    // Neither "direct" nor promises 2 and 3 were kept, and nothing is replayed once the page is
    // back.
    EXPECT_EQ(first.scripts(), (std::vector<std::string>{"Native.keepPromise(1)", "Native.keepPromise(5)"}));
}
