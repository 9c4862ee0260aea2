#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::net {

// The service settings: one JSON object in "services.json" beside the
// install setting, or in the file that ZORV_SERVICE_SETTINGS names, that
// holds the addresses and keys of the web services. Nothing of it is built
// into the program: a missing value is empty, and an empty value turns its
// service off.
//
//   { "usageServiceAddress": "https://usage.example.org",
//     "usageApplicationId": "…", "usageRestKey": "…",
//     "updateFeedAddress": "https://downloads.example.org/feed.json",
//     "crashReportServiceAddress": "https://crashes.example.org" }
//
// Add the keys of a new service below, with the service that reads them.
inline constexpr const char* kServiceSettingsPath = "/etc/zorv-fx/services.json";
inline constexpr const char* kServiceSettingsVariable = "ZORV_SERVICE_SETTINGS";

namespace service_keys {
// Usage records: the base address (the class address is it + "/1/classes/Usage")
// and the two identity header values.
inline constexpr const char* kUsageServiceAddress = "usageServiceAddress";
inline constexpr const char* kUsageApplicationId = "usageApplicationId";
inline constexpr const char* kUsageRestKey = "usageRestKey";
// The update feed's address; HTTPS unless it says otherwise.
inline constexpr const char* kUpdateFeedAddress = "updateFeedAddress";
// The crash-report service's base address: reports go to paths below it.
inline constexpr const char* kCrashReportServiceAddress = "crashReportServiceAddress";
}  // namespace service_keys

class ServiceSettings {
public:
    // The whole text of a file, or nothing when it cannot be read.
    using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

    // No settings: every service is off.
    ServiceSettings() = default;

    // Reads the settings file (ZORV_SERVICE_SETTINGS, else kServiceSettingsPath)
    // through the reader. A file that is missing, empty or not a JSON object
    // gives no settings and says why in problem().
    static ServiceSettings load(const FileReader& reader = &readFile);
    // The same from a text; `source` names it in problem().
    static ServiceSettings parse(std::string_view text, const std::string& source);

    static std::string path();
    static std::optional<std::string> readFile(const std::string& path);

    // A text value; empty when absent or not a text.
    std::string text(std::string_view key) const;
    // A number value; `fallback` when absent or not a number.
    double number(std::string_view key, double fallback) const;

    // Empty when the file was read; else one line saying why every service is off.
    const std::string& problem() const { return problem_; }

private:
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, double, std::less<>> numbers_;
    std::string problem_;
};

}  // namespace zorv::net
