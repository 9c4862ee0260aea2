#include "src/AudioProcessor/Update/UpdateTransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/http/LoopbackHttpServer.h"

using zorv::_version;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;

TEST(UpdateHttp, GetsIntoATextOrAFileAndReportsProgress) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/feed.json", .body = R"({"version":"1.0.3"})"},
                               {.path = "/package.deb", .size = 150000}});
    zorv::http transfer;
    std::string text = "x";
    std::string error = "stale";
    ASSERT_TRUE(transfer.get(server.url("/feed.json"), text, error, false));
    EXPECT_EQ(text, R"(x{"version":"1.0.3"})");
    EXPECT_EQ(error, "");

    std::string file = (server.folder() / "package.deb").string();
    ASSERT_TRUE(transfer.get(server.url("/package.deb"), file, error, true)) << error;
    EXPECT_EQ(std::filesystem::file_size(file), 150000u);
    EXPECT_EQ(transfer.progress(), std::make_pair(150000.0, 150000.0));
}

TEST(UpdateHttp, FailuresSetTheErrorText) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/missing", .status = 404, .body = "<html>error page</html>"}});
    zorv::http transfer;
    std::string text;
    std::string error;
    // An error page is neither a feed nor a package.
    EXPECT_FALSE(transfer.get(server.url("/missing"), text, error, false));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(text.empty());

    std::string file = (server.folder() / "missing" / "package.deb").string();
    EXPECT_FALSE(transfer.get(server.url("/missing"), file, error, true));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

TEST(UpdateVersion, ReadsUpToThreeNumbers) {
    const struct {
        const char* text;
        int a, b, c;
    } cases[] = {
        {"1.0.2", 1, 0, 2}, {"1.1", 1, 1, 0},  {"2", 2, 0, 0},   {"v1.2.3", 0, 0, 0},
        {"1..2", 1, 0, 0},  {"1-0_7", 1, 0, 7}, {"1.0.99999999999", 1, 0, 0}, {"", 0, 0, 0},
        {"99999999999.1.1", 0, 0, 0}, {"1.2.3.4", 1, 2, 3}, {"10.20.30beta", 10, 20, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const _version version(c.text);
        EXPECT_EQ(version.number(0), c.a);
        EXPECT_EQ(version.number(1), c.b);
        EXPECT_EQ(version.number(2), c.c);
    }
}

TEST(UpdateVersion, TheFirstDifferingNumberDecides) {
    const struct {
        const char* lower;
        const char* higher;
    } ordered[] = {{"1.0.2", "1.0.10"}, {"1.0.2", "1.1"}, {"1.0.2", "2"}, {"1.9.9", "2.0.0"}, {"v9", "0.0.1"}};
    for (const auto& pair : ordered) {
        SCOPED_TRACE(std::string(pair.lower) + " < " + pair.higher);
        EXPECT_TRUE(_version(pair.lower).lessThan(_version(pair.higher)));
        EXPECT_FALSE(_version(pair.higher).lessThan(_version(pair.lower)));
    }
    EXPECT_FALSE(_version("1.0.2").lessThan(_version("1.0.2")));
    EXPECT_FALSE(_version("1.0.2").lessThan(_version("1.0.2.9")));
}

TEST(UpdateFeed, ReadsVersionAndUrlOrNothing) {
    const auto feed = zorv::parseUpdateFeed(R"({"version":"1.0.10","url":"https://d.example.org/ZORV.deb","notes":1})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->version, "1.0.10");
    EXPECT_EQ(feed->url, "https://d.example.org/ZORV.deb");

    const char* broken[] = {
        "", "not json", "[]", R"("1.0.3")", R"({"url":"https://x/p.deb"})", R"({"version":"1.0.3"})",
        R"({"version":103,"url":"https://x/p.deb"})", R"({"version":"1.0.3","url":["https://x/p.deb"]})",
        R"({"version":null,"url":null})",
    };
    for (const char* answer : broken)
        EXPECT_FALSE(zorv::parseUpdateFeed(answer)) << answer;
}

TEST(UpdateFeed, AnUpdateIsANewerFeedVersion) {
    const struct {
        const char* version;
        bool available;
    } cases[] = {
        {"1.0.10", true}, {"1.1", true}, {"2.0.0", true}, {"1.0.3", true},
        {"1.0.2", false}, {"1.0.1", false}, {"0.9.99", false}, {"garbage", false}, {"", false},
    };
    EXPECT_STREQ(zorv::kProgramVersion, "1.0.2");
    for (const auto& c : cases)
        EXPECT_EQ(zorv::isUpdateAvailable({c.version, "https://x/p.deb"}), c.available) << c.version;
}

TEST(UpdateFeed, TheAddressComesFromTheSettings) {
    using zorv::net::ServiceSettings;
    EXPECT_EQ(zorv::updateFeedAddress(ServiceSettings()), "");
    EXPECT_EQ(zorv::updateFeedAddress(ServiceSettings::parse(R"({"updateFeedAddress":"downloads.example.org/feed.json"})", "t")),
              "https://downloads.example.org/feed.json");
    EXPECT_EQ(zorv::updateFeedAddress(ServiceSettings::parse(R"({"updateFeedAddress":"http://127.0.0.1:8000/feed"})", "t")),
              "http://127.0.0.1:8000/feed");
}
