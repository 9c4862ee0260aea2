/*
 * Carries one crash from its record file to the service and then to the user. runReporter reads
 * and parses the record, has the fields and address built, and hands them to send, which asks the
 * daily limit before the post and counts after it. The modes part early: plugIn ends with a
 * message in every case, while webView can end silently. The outside world is reached through
 * ReporterServices, where show, openFolder and now must be set, but post, computerName and
 * versionOf may be empty.
 */
#include "platform/crash/report/Reporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crash/report/DailyLimit.h"
#include "platform/files/PrivateFolder.h"
#include "platform/http/ServiceSettings.h"

namespace zorv::crash {

namespace {

// A record holds a copy of the process's map; a host's is a few hundred
// kilobytes. Anything far beyond is not a record of ours.
constexpr std::size_t kMaxRecordBytes = 16u << 20;

// The record has to lie directly in the dump folder: "a1.dmp" passes, "../a1.dmp" and "sub/a1.dmp"
// do not.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// No value means a refused name or a failed read. An empty file gives an empty string, which
// runReporter still treats as a record.
std::optional<std::string> readRecordText(const files::PrivateFolder& folder, const std::string& name) {
    if (!folder.isOpen() || !isPlainFileName(name))
        return std::nullopt;
    const int fd = folder.openFile(name, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[65536];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            // A read interrupted by a signal has taken nothing from the file, so it is tried
            // again; other errors end the loop.
            failed = errno != EINTR;
            if (failed)
                break;
            continue;
        }
        // Tested before the append, so the text stays within the limit. A record that is too long
        // is dropped whole, not sent cut.
        if (text.size() + static_cast<std::size_t>(got) > kMaxRecordBytes) {
            failed = true;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return text;
}

// reportAddress puts its own "/" after the base. A base made of slashes alone becomes empty, which
// callers take as no service.
std::string withoutTrailingSlashes(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::vector<net::FormPart> formOf(const ReportFields& fields, const std::string& recordName, const std::string& record) {
    std::vector<net::FormPart> parts;
    for (const auto& [name, value] : fields)
        parts.push_back({.name = name, .value = value});
    parts.push_back({.name = kRecordField, .value = record, .fileName = recordName});
    return parts;
}

// Posts within the day's limit; true when the service accepted it.
bool send(const ReporterServices& services, const files::PrivateFolder& folder, ReportMode mode,
          const std::string& address, const std::vector<net::FormPart>& parts) {
    const DailyLimit limit(folder, std::string("chkpoint-") + modeName(mode));
    const auto now = services.now();
    // The limit is tested before the post, so a used-up day causes no traffic.
    if (!limit.allows(now) || !services.post)
        return false;
    if (!services.post(address, parts))
        return false;
    // Only accepted posts use up the limit. The time taken before the post is used again, so a
    // post that runs past midnight counts for the day that allowed it. The outcome stays
    // "accepted" whether or not the checkpoint could be written.
    limit.countAccepted(now);
    return true;
}

void askForTheFolder(const ReporterServices& services, const std::string& folder) {
    // The text says that the folder will open after OK, so the message has to come before the
    // opening.
    services.show(kCaption, compressText(folder));
    services.openFolder(folder);
}

}  // namespace

std::string compressText(const std::string& dumpFolder) {
    std::string text = kCompressText;
    // A plain replacement, so a "%" in the folder's name is not read as a format. kCompressText
    // must contain "%s", because replace throws when find gives npos.
    text.replace(text.find("%s"), 2, dumpFolder);
    return text;
}

ReporterServices systemServices() {
    ReporterServices services;
    const net::ServiceSettings settings = net::ServiceSettings::load();
    services.serviceBase = settings.text(net::service_keys::kCrashReportServiceAddress);
    services.post = [](const std::string& address, const std::vector<net::FormPart>& parts) {
        net::Transfer transfer;
        net::Request request{.address = address,
                             .timeout = kPostTimeout,
                             .bodyCap = kAnswerCap,
                             .dropPastBodyCap = true};
        // The answer's text is dropped at return; the caller gets just the transfer's result.
        std::string answer;
        return transfer.postForm(request, parts, &answer);
    };
    services.now = [] { return std::chrono::system_clock::now(); };
    services.computerName = [] { return GetUserComputerName(); };
    services.versionOf = &readModuleVersion;
    return services;
}

ReportResult runReporter(const ReporterRequest& request, const ReporterServices& services) {
    ReportResult result;
    std::string why;
    // A folder that does not open is no early return: readRecordText then gives no text, and each
    // mode handles that in its own way.
    const files::PrivateFolder folder = files::PrivateFolder::open(request.dumpFolder, why);
    const std::optional<std::string> text = readRecordText(folder, request.recordName);
    const std::string base = withoutTrailingSlashes(services.serviceBase);
    const std::string computer = services.computerName ? services.computerName() : GetUserComputerName();

    if (request.mode == ReportMode::plugIn) {
        // Without a text an empty record is parsed, so the result still carries the platform,
        // computer and "DAW" fields.
        const CrashRecord record = parseCrashRecord(text.value_or(std::string()));
        const auto module = text ? faultingModuleOf(record, services.versionOf) : std::nullopt;
        result.fields = FillCrashReportFields(record, module, computer);
        result.fields.emplace_back("DAW", request.daw.empty() ? std::string("UNKNOWN") : request.daw);
        // Without a module this mode still reports, to the general address.
        result.address = reportAddress(base, request.mode, module ? std::optional(module->path) : std::nullopt,
                                       result.fields);
        // The order matters: text and address are tested before they are dereferenced, and formOf
        // copies the record only when a post is to be tried.
        const bool sent = text && !base.empty() && result.address &&
                          send(services, folder, request.mode, *result.address,
                               formOf(result.fields, request.recordName, *text));
        if (sent) {
            result.outcome = ReportOutcome::sent;
            services.show(kSentCaptionPlugIn, kSentText);
        } else {
            result.outcome = ReportOutcome::notSent;
            askForTheFolder(services, request.dumpFolder);
        }
        return result;
    }

    if (!text) {
        result.outcome = ReportOutcome::noRecord;
        return result;
    }
    const CrashRecord record = parseCrashRecord(*text);
    const auto module = faultingModuleOf(record, services.versionOf);
    result.fields = FillCrashReportFields(record, module, computer);
    // The module is tested first because its version is read through it. The fields are already
    // filled, so a crash that is not reported still returns them.
    if (!module || !isReleaseVersion(module->version) || base.empty()) {
        result.outcome = ReportOutcome::notReported;
        askForTheFolder(services, request.dumpFolder);
        return result;
    }
    result.address = reportAddress(base, request.mode, module->path, result.fields);
    if (result.address &&
        send(services, folder, request.mode, *result.address, formOf(result.fields, request.recordName, *text))) {
        result.outcome = ReportOutcome::sent;
        services.show(kCaption, kSentText);
    } else {
        // Unlike plugIn, this mode shows nothing when the post fails or the limit is reached.
        result.outcome = ReportOutcome::notSent;
    }
    return result;
}

}  // namespace zorv::crash
