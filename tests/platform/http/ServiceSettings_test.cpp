/*
 * Checks how the settings for web services are found, read and looked up. A path comes from an
 * environment variable or a fixed default, its text is parsed as a JSON object, and lookups by key
 * fall back when the value is missing or of another type. Bad input does not throw here: it leaves
 * settings without values and a problem text that says why.
 */
#include "platform/http/ServiceSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using zorv::net::ServiceSettings;
namespace keys = zorv::net::service_keys;

TEST(ServiceSettings, ReadsTextsAndNumbersByKey) {
    // The second argument names the source of the text. The values are a text, two numbers and a
    // null, so lookups can meet the wrong type.
    const ServiceSettings settings = ServiceSettings::parse(
        R"({"usageServiceAddress": "https://usage.example.org", "usageRestKey": 12,
            "someTimeoutMs": 2500, "updateFeedAddress": null})",
        "test");
    EXPECT_TRUE(settings.problem().empty());
    EXPECT_EQ(settings.text(keys::kUsageServiceAddress), "https://usage.example.org");
    // Only texts are texts; a missing key is empty.
    EXPECT_EQ(settings.text(keys::kUsageRestKey), "");
    EXPECT_EQ(settings.text(keys::kUpdateFeedAddress), "");
    EXPECT_EQ(settings.text(keys::kUsageApplicationId), "");
    EXPECT_EQ(settings.number("someTimeoutMs", 1.0), 2500.0);
    // A text asked for as a number gives the caller's fallback, here 7.
    EXPECT_EQ(settings.number(keys::kUsageServiceAddress, 7.0), 7.0);
}

TEST(ServiceSettings, BadFilesTurnEveryServiceOffAndSayWhy) {
    // No value stands for a file that is not there, which is reported differently from a file that
    // is empty or blank. The last case holds a valid object, but text after it spoils the whole.
    const struct {
        std::optional<std::string> file;
        const char* why;
    } cases[] = {
        {std::nullopt, "no service settings at /somewhere/services.json"},
        {"", "are empty"},
        {" \n\t", "are empty"},
        {"{\"usageServiceAddress\": ", "not a JSON object"},
        {"[\"usageServiceAddress\"]", "not a JSON object"},
        {"{} trailing", "not a JSON object"},
    };
    ::setenv(zorv::net::kServiceSettingsVariable, "/somewhere/services.json", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string asked;
        // The reader passed in replaces the disk: it notes which path was asked for and hands back
        // the text of the case.
        const ServiceSettings settings = ServiceSettings::load([&](const std::string& path) {
            asked = path;
            return c.file;
        });
        EXPECT_EQ(asked, "/somewhere/services.json");
        EXPECT_NE(settings.problem().find(c.why), std::string::npos) << settings.problem();
        EXPECT_NE(settings.problem().find("every web service is off"), std::string::npos);
        // Lookups stay usable after a failure and answer as if the key were missing.
        EXPECT_EQ(settings.text(keys::kUsageServiceAddress), "");
    }
    ::unsetenv(zorv::net::kServiceSettingsVariable);
}

TEST(ServiceSettings, TheFileComesFromTheVariableOrTheMachineSetting) {
    ::unsetenv(zorv::net::kServiceSettingsVariable);
    EXPECT_EQ(ServiceSettings::path(), "/etc/zorv-fx/services.json");

    // The process number in the name keeps test programs that run at the same time apart.
    const auto file = std::filesystem::temp_directory_path() / ("zorv-services-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"updateFeedAddress": "http://127.0.0.1:1/feed.json"})";
    ::setenv(zorv::net::kServiceSettingsVariable, file.c_str(), 1);
    // Without a reader of its own, load reads the real file. It must run while the variable is set
    // and before the file is removed.
    const ServiceSettings settings = ServiceSettings::load();
    ::unsetenv(zorv::net::kServiceSettingsVariable);
    std::filesystem::remove(file);
    EXPECT_TRUE(settings.problem().empty()) << settings.problem();
    EXPECT_EQ(settings.text(keys::kUpdateFeedAddress), "http://127.0.0.1:1/feed.json");
}
