#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crash/CrashRecord.h"
#include "platform/crash/ModuleMap.h"
#include "platform/crash/ModuleVersion.h"
#include "platform/crash/SignalHandler.h"

// The report of one crash: its fields and the address it is posted to.
namespace zorv::crash {

// Field name → value, in the order they are sent.
using ReportFields = std::vector<std::pair<std::string, std::string>>;

// The value of a field; empty when absent.
std::string fieldValue(const ReportFields& fields, std::string_view name);

// The computer's name as gethostname gives it into 16 characters: a name
// of up to 15 characters, else (longer, or the call failed) "UNKNOWN".
using HostNameReader = std::function<int(char* name, std::size_t size)>;
std::string GetUserComputerName(const HostNameReader& read = {});

// The module a crash happened in, with its version note if it has one.
struct FaultingModule {
    std::string path;
    std::optional<ModuleVersion> version;
};

// The module of the record's exception address among the record's modules.
using VersionReader = std::function<std::optional<ModuleVersion>(const std::string& path)>;
std::optional<FaultingModule> faultingModuleOf(const CrashRecord& record, const VersionReader& versionOf);

// "Platform", "UserComputerName", then for a found module "ModuleVersion"
// (with a note only) and "ExceptionName" (of the record's exception code,
// "Unknown exception" without one).
ReportFields FillCrashReportFields(const CrashRecord& record, const std::optional<FaultingModule>& module,
                                   const std::string& computerName);

// Longest address a report is posted to. A longer one is not cut (it would
// name another path): it is not sent at all.
inline constexpr std::size_t kMaxReportAddress = 259;

// base + "/" + module file name + "_" + "ModuleVersion" + "!" +
// "ExceptionName" + "/new", each part percent-encoded; base + "/zorv/new"
// (PlugIn) or base + "/Webrunlet/new" (WebView) when the module's path is
// not known or has no "/". None when the address is longer than
// kMaxReportAddress.
std::optional<std::string> reportAddress(std::string_view base, ReportMode mode,
                                         const std::optional<std::string>& modulePath, const ReportFields& fields);

}  // namespace zorv::crash
