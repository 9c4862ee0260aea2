#include "src/AudioProcessor/Webrunlet/ClientApp.h"

#include <gtest/gtest.h>

#include "tests/support/webrunlet/FakeBrowserEngine.h"
#include "tests/support/webrunlet/LogLines.h"

using namespace webrunlet;
using webrunlet::test::EngineCall;
using webrunlet::test::FakeBrowserEngine;
using webrunlet::test::LogLines;

namespace {

class ClientAppTest : public ::testing::Test {
protected:
    ClientAppTest() { engine.attach(&app); }

    LogLines log;
    FakeBrowserEngine engine;
    ClientApp app{engine};
};

}  // namespace

TEST_F(ClientAppTest, HandsTheSwitchListToTheEngineAndLogsIt) {
    engine.raiseBeforeEngineStart();

    const auto calls = engine.calls("applySwitches");
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string>& switches = calls[0].arguments;
    ASSERT_EQ(switches.size(), 38u);
    EXPECT_EQ(switches.front(), "default-encoding");
    EXPECT_EQ(switches[10], "alow-universal-access-from-files");  // the misspelling stays
    EXPECT_EQ(switches[12], "disable-web-security");
    EXPECT_EQ(switches[19], "enable-tab-to-links");
    EXPECT_EQ(switches.back(), "disable-fullscreen");

    std::string expected;
    for (const std::string& name : switches)
        expected += (expected.empty() ? "--" : " --") + name;
    EXPECT_EQ(log.texts(google::GLOG_INFO),
              (std::vector<std::string>{
                  "ClientApp::OnBeforeCommandLineProcessing() , Append command-line switch for browser setting.",
                  "ClientApp::OnBeforeCommandLineProcessing() , command_line: " + expected}));
}

TEST_F(ClientAppTest, CookieSchemesInOrderAndAWarningWithoutACookieManager) {
    engine.raiseContextInitialized();
    EXPECT_EQ(engine.calls("setCookieSchemes"),
              (std::vector<EngineCall>{{"setCookieSchemes", {"http", "https", "file"}}}));
    EXPECT_TRUE(log.has(google::GLOG_INFO, "ClientApp::OnContextInitialized()"));
    EXPECT_TRUE(log.texts(google::GLOG_WARNING).empty());

    engine.setCookieManager(false);
    engine.raiseContextInitialized();
    EXPECT_EQ(log.texts(google::GLOG_WARNING), std::vector<std::string>{"fail to get the global cookie manager!"});
}

TEST_F(ClientAppTest, ChildProcessesGetTheDpiSwitchOnlyWhenTheFlagIsSet) {
    const std::vector<std::string> arguments = {"--type=renderer"};
    EXPECT_FALSE(app.dpiAware());
    EXPECT_EQ(engine.raiseChildLaunch(arguments), arguments);

    app.setDpiAware(true);
    EXPECT_EQ(engine.raiseChildLaunch(arguments), (std::vector<std::string>{"--type=renderer", "--dpiaware"}));
}

// Every context, main and inner frames, every load, gets its own plain
// property: a script that deleted it finds it again after the next load.
TEST_F(ClientAppTest, EveryScriptContextGetsTheHostType) {
    const BrowserRef browser = engine.browser("file:///html/index.html");
    const Frame main = engine.mainFrame(browser);
    const Frame inner = engine.innerFrame("file:///html/panel.html", 7);
    engine.raiseContextCreated(browser, main);
    engine.raiseContextCreated(browser, inner);
    engine.raiseContextCreated(browser, main);

    const std::string id = std::to_string(browser->identifier());
    EXPECT_EQ(engine.calls(), (std::vector<EngineCall>{{"setGlobalText", {id, "1", "hostType", "WindowsVST"}},
                                                       {"setGlobalText", {id, "7", "hostType", "WindowsVST"}},
                                                       {"setGlobalText", {id, "1", "hostType", "WindowsVST"}}}));
}
