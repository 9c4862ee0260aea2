#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/crash/SignalHandler.h"
#include "platform/crash/report/CrashReport.h"
#include "platform/http/HttpTransfer.h"

// The reporter's work after a crash, as the crashed process asked for it:
// read the record, fill the fields, apply the daily limit, post the report,
// and tell the user (and open the dump folder) as the mode wants.
namespace zorv::crash {

inline constexpr const char* kSentCaptionPlugIn = "Zorv";
inline constexpr const char* kCaption = "Quorzen";
inline constexpr const char* kSentText =
    "Something went wrong while execution.\nRequired information are sent to Quorzen support.\nPress OK to close";
// "%s" is the dump folder.
inline constexpr const char* kCompressText =
    "Something went wrong while execution.\nPlease compress all files in %s and send to Quorzen support.\nPress OK "
    "we will open the folder for you.";
// The form field that carries the record.
inline constexpr const char* kRecordField = "upload_file_minidump";
inline constexpr std::chrono::seconds kPostTimeout{30};
// An answer's body past this is not kept.
inline constexpr std::size_t kAnswerCap = 64 * 1024;

std::string compressText(const std::string& dumpFolder);

// What the crashed process hands over on the reporter's command line.
struct ReporterRequest {
    ReportMode mode = ReportMode::plugIn;
    std::string dumpFolder;  // as the handler was given it
    std::string recordName;  // "<dump id>.dmp", a plain file name of the folder
    std::string daw;         // PlugIn: the executable's base name
};

// The reporter's outside world, replaceable in tests.
struct ReporterServices {
    std::string serviceBase;  // the crash-report service; empty: nothing is sent
    std::function<net::Result(const std::string& address, const std::vector<net::FormPart>& parts)> post;
    std::function<void(const std::string& caption, const std::string& text)> show;
    std::function<void(const std::string& folder)> openFolder;
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<std::string()> computerName;
    VersionReader versionOf;
};

// What became of one report.
enum class ReportOutcome {
    sent,         // the service accepted it
    notSent,      // refused, failed, over the day's limit, or not allowed to go
    notReported,  // WebView: no module, a development version or no service
    noRecord,     // the record cannot be read (WebView says nothing)
};

struct ReportResult {
    ReportOutcome outcome = ReportOutcome::notSent;
    std::optional<std::string> address;  // where it was (or would have been) posted
    ReportFields fields;
};

// The services of the real program: a 30 s post through the HTTP layer,
// the service address from the service settings, the system clock, the
// host name and the version notes on disk; `show` and `openFolder` are left
// to the program.
ReporterServices systemServices();

ReportResult runReporter(const ReporterRequest& request, const ReporterServices& services);

}  // namespace zorv::crash
