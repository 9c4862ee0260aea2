/*
 * Turns a parsed crash record into the ordered fields of a report and the address it goes to.
 * faultingModuleOf finds the module that holds the exception address, and FillCrashReportFields
 * builds the fields from it. reportAddress then reads the version and exception name back out of
 * those fields, so they have to be filled first. Nothing is kept between calls.
 */
#include "platform/crash/report/CrashReport.h"

#include <unistd.h>

#include <cstring>

#include "platform/crash/CrashNames.h"
#include "platform/http/HttpTransfer.h"

namespace zorv::crash {

namespace {
constexpr const char* kUnknownComputer = "UNKNOWN";
constexpr std::size_t kComputerNameBuffer = 16;
}  // namespace

std::string fieldValue(const ReportFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name)
            return value;
    }
    return {};
}

std::string GetUserComputerName(const HostNameReader& read) {
    char name[kComputerNameBuffer] = {};
    // A name that does not fit may make gethostname fail or may come back cut without its end,
    // depending on the system, so both the result and the terminator are tested.
    const int result = read ? read(name, sizeof name) : ::gethostname(name, sizeof name);
    // A name that filled the buffer has no room for its end: it was cut.
    if (result != 0 || std::memchr(name, '\0', sizeof name) == nullptr || name[0] == '\0')
        return kUnknownComputer;
    return name;
}

std::optional<FaultingModule> faultingModuleOf(const CrashRecord& record, const VersionReader& versionOf) {
    const auto address = record.hexValue(record_keys::kExceptionAddress);
    if (!address)
        return std::nullopt;
    const auto module = FindFaultingModule(parseModuleMap(record.modules), static_cast<std::uintptr_t>(*address));
    if (!module)
        return std::nullopt;
    // An empty versionOf means reading the note from disk. A module without a note is still
    // returned, so its exception name is still reported.
    return FaultingModule{module->path, versionOf ? versionOf(module->path) : readModuleVersion(module->path)};
}

ReportFields FillCrashReportFields(const CrashRecord& record, const std::optional<FaultingModule>& module,
                                   const std::string& computerName) {
    ReportFields fields{{"Platform", kPlatformName}, {"UserComputerName", computerName}};
    if (module) {
        if (module->version)
            fields.emplace_back("ModuleVersion", module->version->text());
        const auto code = record.hexValue(record_keys::kExceptionCode);
        // The range test keeps the cast from dropping high bits: 0x10000000B would otherwise pass
        // as 0xB.
        fields.emplace_back("ExceptionName", code && *code <= 0xFFFFFFFFu
                                                 ? GetExceptionName(static_cast<std::uint32_t>(*code))
                                                 : "Unknown exception");
    }
    return fields;
}

std::optional<std::string> reportAddress(std::string_view base, ReportMode mode,
                                         const std::optional<std::string>& modulePath, const ReportFields& fields) {
    std::string address(base);
    // A mapping such as "[vdso]" is no file on disk and gets the general address.
    if (modulePath && modulePath->find('/') != std::string::npos) {
        // Without a "ModuleVersion" field its place stays empty: "/opt/libfx.so" gives
        // "/libfx.so_!" and then the exception name.
        address += "/" + net::escape(fileNameOf(*modulePath)) + "_" + net::escape(fieldValue(fields, "ModuleVersion")) +
                   "!" + net::escape(fieldValue(fields, "ExceptionName")) + "/new";
    } else {
        address += mode == ReportMode::plugIn ? "/zorv/new" : "/Webrunlet/new";
    }
    if (address.size() > kMaxReportAddress)
        return std::nullopt;
    return address;
}

}  // namespace zorv::crash
