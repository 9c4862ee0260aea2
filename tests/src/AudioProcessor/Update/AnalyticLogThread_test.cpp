#include "src/AudioProcessor/Update/AnalyticLogThread.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"
#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::LogCapture;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;

namespace {

// Service settings that point the usage records at the loopback fake.
class UsageThread : public ::testing::Test {
protected:
    void useFake(const LoopbackHttpServer& server) {
        const auto file = server.folder() / "services.json";
        std::ofstream(file) << R"({"usageServiceAddress": ")" << server.url("/svc")
                            << R"(", "usageApplicationId": "app", "usageRestKey": "key"})";
        ::setenv(zorv::net::kServiceSettingsVariable, file.c_str(), 1);
    }
    void TearDown() override { ::unsetenv(zorv::net::kServiceSettingsVariable); }
};

}  // namespace

TEST_F(UsageThread, SendsOneRecordAndEnds) {
    LoopbackHttpServer server({LoopbackRoute{.method = "GET", .path = "/svc/1/classes/Usage", .body = R"({"results":[]})"},
                               {.method = "POST", .path = "/svc/1/classes/Usage", .status = 201}});
    useFake(server);
    LogCapture log;
    AnalyticLogThread thread(zorv::usage::kWrapperStandalone);
    EXPECT_EQ(thread.getThreadName(), "AnalyticLogThread");
    EXPECT_EQ(thread.wrapperKind(), zorv::usage::kWrapperStandalone);
    thread.startThread();
    ASSERT_TRUE(thread.waitForThreadToExit(30000));

    EXPECT_EQ(log.count("sending analytic data.."), 1);
    EXPECT_FALSE(log.contains("sending analytic data..."));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    Json::Value body;
    std::istringstream(requests[1].body) >> body;
    EXPECT_EQ(body["DAWs"][0u].asString(), "AnalyticLogThread_test(64)Standalone");
}

TEST_F(UsageThread, StoppingAStalledSendEndsItThroughTheAbort) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/svc/", .prefix = true, .stall = true}});
    useFake(server);
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "stopThread");
        LogCapture log;
        auto thread = std::make_unique<AnalyticLogThread>(zorv::usage::kWrapperVst);
        const std::size_t before = server.requests().size();
        thread->startThread();
        ASSERT_TRUE(server.waitForRequests(before + 1));
        if (byDestructor) {
            thread.reset();  // the editor's destructor
        } else {
            // The look-up's own time-out is 20 s: only the abort ends it in time.
            EXPECT_TRUE(thread->stopThread(5000));
        }
        EXPECT_FALSE(log.contains("killing thread by force"));
        // The aborted look-up is not followed by a create.
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}
