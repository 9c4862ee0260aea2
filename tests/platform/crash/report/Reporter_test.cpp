/*
 * Runs the reporter from a crash record on disk to its outcome, in both modes. A Scene supplies
 * the temporary folder and fake services that note what was posted, shown and opened, so a case
 * can compare the reporter's effects as well as its result. A table covers the outcomes, a second
 * test looks at the posted form, and the last one sends a form over real HTTP to a loopback
 * server. The daily count is kept in the same folder as the record.
 */
#include "platform/crash/report/Reporter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crash/report/DailyLimit.h"
#include "platform/files/PrivateFolder.h"
#include "tests/support/http/LoopbackHttpServer.h"

using namespace zorv::crash;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.dmp";
constexpr const char* kBase = "https://crashes.example.org";

// Only the address differs between the records; it decides which of the three modules is at fault.
// The first two share a file name and differ by folder, and the third has a name too long for a
// report address.
std::string recordAt(const std::string& address) {
    return "ZORV FX crash record\nCause: signal\nSignal: 11\nExceptionCode: 0xC0000005\n"
           "ExceptionAddress: " + address + "\nBacktrace:\n" + address + "\nModules:\n"
           "55d0c3a00000-55d0c3a08000 r-xp 00000000 08:01 1234 /opt/zorv fx/ZORV FX.so\n"
           "56d0c3a00000-56d0c3a08000 r-xp 00000000 08:01 1235 /opt/old/ZORV FX.so\n"
           "57d0c3a00000-57d0c3a08000 r-xp 00000000 08:01 1236 /opt/lib" + std::string(300, 'z') + ".so\n";
}

const std::string kReleaseCrash = recordAt("0x000055D0C3A01234");
const std::string kDevelopmentCrash = recordAt("0x000056D0C3A01234");
const std::string kLongPathCrash = recordAt("0x000057D0C3A01234");
// 0x1000 lies below the first range, so no module is found.
const std::string kBelowEveryModule = recordAt("0x0000000000001000");

std::optional<ModuleVersion> noteOf(const std::string& path) {
    if (path.rfind("/opt/old/", 0) == 0)
        return ModuleVersion{{1, 0, 0, 5}};
    return ModuleVersion{{1, 0, 2, 0}};
}

// The reporter's world, recorded.
struct Scene {
    fs::path folder;
    std::vector<std::string> posted;  // addresses
    std::vector<std::vector<zorv::net::FormPart>> forms;
    std::vector<std::string> shown;  // caption + "|" + text
    std::vector<std::string> opened;
    bool postSucceeds = true;

    Scene() {
        char pattern[] = "/tmp/zorv-reporter-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            folder = pattern;
    }
    ~Scene() { fs::remove_all(folder); }

    // The functions hold a pointer to this Scene, so it must stay in place and outlive the
    // services made from it.
    ReporterServices services(const std::string& base = kBase) {
        ReporterServices services;
        services.serviceBase = base;
        services.post = [this](const std::string& address, const std::vector<zorv::net::FormPart>& parts) {
            posted.push_back(address);
            forms.push_back(parts);
            zorv::net::Result result;
            // A post is recorded whether or not it succeeds, so a failed attempt still shows up in
            // posted.
            result.ok = postSucceeds;
            return result;
        };
        services.show = [this](const std::string& caption, const std::string& text) {
            shown.push_back(caption + "|" + text);
        };
        services.openFolder = [this](const std::string& path) { opened.push_back(path); };
        // The real clock is used, so counts prepared by a test have to be entered under today's
        // date.
        services.now = [] { return std::chrono::system_clock::now(); };
        services.computerName = [] { return std::string("studio"); };
        services.versionOf = &noteOf;
        return services;
    }
    void write(const std::string& name, const std::string& text) const {
        // Binary mode keeps the bytes as given, which the comparison of the uploaded record relies
        // on.
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    ReporterRequest request(ReportMode mode) const {
        return {.mode = mode, .dumpFolder = folder.string(), .recordName = kRecordName, .daw = "Reaper"};
    }
};

// The message expected when the user is asked to send the files by hand, in the form Scene records
// it. It names the folder, so it differs from one Scene to the next.
std::string compress(const Scene& scene) { return std::string(kCaption) + "|" + compressText(scene.folder.string()); }

}  // namespace

// What each mode does with each kind of crash and each answer of the service.
TEST(Reporter, OutcomesOfBothModes) {
    enum class Record { release, development, belowEveryModule, longPath, garbled, missing };
    enum Shows { nothing, sentPlugIn, sentWebView, compressFiles };
    // The plug-in mode shows the compress message whenever nothing was sent. The web view mode
    // keeps quiet about a failed post, a used-up day, an address that is too long and a missing
    // record, and shows the message for crashes it does not report: a development version, no
    // module, a garbled record or no service. A garbled record is still posted by the plug-in.
    // Four reports already counted leave room for a fifth, five do not.
    const struct {
        const char* name;
        ReportMode mode;
        Record record;
        std::string base = kBase;
        bool postSucceeds = true;
        int alreadyToday = 0;
        bool posts;
        Shows shows;
        ReportOutcome outcome;
    } cases[] = {
        {"plug-in sent", ReportMode::plugIn, Record::release, kBase, true, 4, true, sentPlugIn, ReportOutcome::sent},
        {"plug-in failed", ReportMode::plugIn, Record::release, kBase, false, 0, true, compressFiles, ReportOutcome::notSent},
        {"plug-in sixth", ReportMode::plugIn, Record::release, kBase, true, 5, false, compressFiles, ReportOutcome::notSent},
        {"plug-in no service", ReportMode::plugIn, Record::release, "", true, 0, false, compressFiles, ReportOutcome::notSent},
        {"plug-in no record", ReportMode::plugIn, Record::missing, kBase, true, 0, false, compressFiles, ReportOutcome::notSent},
        {"plug-in garbled", ReportMode::plugIn, Record::garbled, kBase, true, 0, true, sentPlugIn, ReportOutcome::sent},
        {"plug-in too long", ReportMode::plugIn, Record::longPath, kBase, true, 0, false, compressFiles, ReportOutcome::notSent},
        {"web view sent", ReportMode::webView, Record::release, kBase, true, 0, true, sentWebView, ReportOutcome::sent},
        {"web view failed", ReportMode::webView, Record::release, kBase, false, 0, true, nothing, ReportOutcome::notSent},
        {"web view sixth", ReportMode::webView, Record::release, kBase, true, 5, false, nothing, ReportOutcome::notSent},
        {"web view too long", ReportMode::webView, Record::longPath, kBase, true, 0, false, nothing, ReportOutcome::notSent},
        {"web view development", ReportMode::webView, Record::development, kBase, true, 0, false, compressFiles, ReportOutcome::notReported},
        {"web view no module", ReportMode::webView, Record::belowEveryModule, kBase, true, 0, false, compressFiles, ReportOutcome::notReported},
        {"web view garbled", ReportMode::webView, Record::garbled, kBase, true, 0, false, compressFiles, ReportOutcome::notReported},
        {"web view no service", ReportMode::webView, Record::release, "", true, 0, false, compressFiles, ReportOutcome::notReported},
        {"web view no record", ReportMode::webView, Record::missing, kBase, true, 0, false, nothing, ReportOutcome::noRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.postSucceeds = c.postSucceeds;
        switch (c.record) {
        case Record::release: scene.write(kRecordName, kReleaseCrash); break;
        case Record::development: scene.write(kRecordName, kDevelopmentCrash); break;
        case Record::belowEveryModule: scene.write(kRecordName, kBelowEveryModule); break;
        case Record::longPath: scene.write(kRecordName, kLongPathCrash); break;
        // The first 30 bytes end inside the line "Cause: signal", so the code, address and modules
        // are all lost, and the bytes after them are not valid UTF-8.
        case Record::garbled: scene.write(kRecordName, kReleaseCrash.substr(0, 30) + "\xff\xfe garbage"); break;
        case Record::missing: break;
        }
        // The mode is part of the file name, so the two modes count separately, and the count has
        // to be prepared in the file of the mode under test.
        const std::string checkpoint = std::string("chkpoint-") + modeName(c.mode);
        if (c.alreadyToday > 0) {
            const auto today = std::chrono::system_clock::now();
            for (int i = 0; i < c.alreadyToday; ++i) {
                std::string why;
                const auto folder = zorv::files::PrivateFolder::open(scene.folder, why);
                // Each call adds one, so the loop leaves exactly alreadyToday in the checkpoint.
                ASSERT_TRUE(DailyLimit(folder, checkpoint).countAccepted(today));
            }
        }

        const ReportResult result = runReporter(scene.request(c.mode), scene.services(c.base));
        EXPECT_EQ(result.outcome, c.outcome);
        // At most one attempt is made; a failed post is not repeated.
        EXPECT_EQ(scene.posted.size(), c.posts ? 1u : 0u);
        // Comparing the whole list also rules out a second message. The caption of the sent
        // message depends on the mode: Zorv for the plug-in, Quorzen for the web view.
        std::vector<std::string> shown;
        if (c.shows == sentPlugIn)
            shown = {std::string("Zorv|") + kSentText};
        else if (c.shows == sentWebView)
            shown = {std::string("Quorzen|") + kSentText};
        else if (c.shows == compressFiles)
            shown = {compress(scene)};
        EXPECT_EQ(scene.shown, shown);
        // The folder is opened exactly when the compress message is shown, so that the user has
        // the files at hand.
        EXPECT_EQ(scene.opened, c.shows == compressFiles ? std::vector<std::string>{scene.folder.string()}
                                                         : std::vector<std::string>{});
        // Only an accepted report counts against the day.
        std::string why;
        const auto folder = zorv::files::PrivateFolder::open(scene.folder, why);
        EXPECT_EQ(DailyLimit(folder, checkpoint).acceptedOn(std::chrono::system_clock::now()),
                  c.alreadyToday + (c.outcome == ReportOutcome::sent ? 1 : 0));
        // The record is never removed.
        EXPECT_EQ(fs::exists(scene.folder / kRecordName), c.record != Record::missing);
    }
}

TEST(Reporter, ThePostCarriesTheFieldsAndTheRecord) {
    Scene scene;
    scene.write(kRecordName, kReleaseCrash);
    const ReportResult result = runReporter(scene.request(ReportMode::plugIn), scene.services());
    ASSERT_EQ(scene.posted.size(), 1u);
    EXPECT_EQ(scene.posted[0], std::string(kBase) + "/ZORV%20FX.so_1.0.2.0!EXCEPTION_ACCESS_VIOLATION/new");
    // The DAW comes from the request and is appended after the four fields taken from the crash.
    const ReportFields expected = {{"Platform", "Linux"},       {"UserComputerName", "studio"},
                                   {"ModuleVersion", "1.0.2.0"}, {"ExceptionName", "EXCEPTION_ACCESS_VIOLATION"},
                                   {"DAW", "Reaper"}};
    EXPECT_EQ(result.fields, expected);
    const auto& form = scene.forms[0];
    // One part more than there are fields: the record itself, which has to come last.
    ASSERT_EQ(form.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(form[i].name, expected[i].first);
        EXPECT_EQ(form[i].value, expected[i].second);
        // An empty file name marks a plain field, as opposed to an upload.
        EXPECT_TRUE(form[i].fileName.empty());
    }
    EXPECT_EQ(form.back().name, "upload_file_minidump");
    EXPECT_EQ(form.back().fileName, kRecordName);
    EXPECT_EQ(form.back().value, kReleaseCrash);

    // A record name that leaves the folder is not read.
    Scene other;
    other.write(kRecordName, kReleaseCrash);
    ReporterRequest outside = other.request(ReportMode::webView);
    // The path goes up and back into the same folder, so it leads to a record that does exist; it
    // is refused for its form, not because the file is missing. The web view mode is used because
    // it reports a missing record with an outcome of its own, while the plug-in answers notSent.
    outside.recordName = "../" + other.folder.filename().string() + "/" + kRecordName;
    EXPECT_EQ(runReporter(outside, other.services()).outcome, ReportOutcome::noRecord);
}

// The real post: a multipart form to the service named by the settings; an
// answer body far over the cap still counts by its status.
TEST(Reporter, PostsTheFormToTheConfiguredService) {
    // The prefix route accepts any path under /crash/, as the rest of the address depends on the
    // crash. The answer is 300000 bytes long.
    LoopbackHttpServer server({LoopbackRoute{.method = "POST", .path = "/crash/", .prefix = true, .size = 300000}});
    const fs::path settings = server.folder() / "services.json";
    std::ofstream(settings) << R"({"crashReportServiceAddress": ")" << server.url("/crash/") << R"("})";
    const char* old = std::getenv("ZORV_SERVICE_SETTINGS");
    // Kept as a copy, since setenv may invalidate the pointer from getenv.
    const std::string kept = old != nullptr ? old : "";
    ::setenv("ZORV_SERVICE_SETTINGS", settings.c_str(), 1);
    // The settings are read during this call, so the variable has to be set before it and can be
    // put back right after; the address is then held in serviceBase.
    ReporterServices services = systemServices();
    if (old != nullptr)
        ::setenv("ZORV_SERVICE_SETTINGS", kept.c_str(), 1);
    else
        ::unsetenv("ZORV_SERVICE_SETTINGS");
    EXPECT_EQ(services.serviceBase, server.url("/crash/"));

    Scene scene;
    scene.write(kRecordName, kReleaseCrash);
    ReporterServices fake = scene.services();
    // Messages and the folder go to the Scene instead of the desktop, and the versions come from
    // noteOf because the module paths in the record are made up. The post, the clock and the
    // computer name stay the real ones.
    services.show = fake.show;
    services.openFolder = fake.openFolder;
    services.versionOf = &noteOf;
    const ReportResult result = runReporter(scene.request(ReportMode::plugIn), services);
    EXPECT_EQ(result.outcome, ReportOutcome::sent);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The configured address ends with a slash, and the posted path still has a single one before
    // the module name.
    EXPECT_EQ(requests[0].path, "/crash/ZORV%20FX.so_1.0.2.0!EXCEPTION_ACCESS_VIOLATION/new");
    const auto& parts = requests[0].parts;
    // Five fields and the record. Parts 2 and 3, the version and the exception name, are covered
    // by the path above.
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[0].name, "Platform");
    EXPECT_EQ(parts[0].body, "Linux");
    EXPECT_EQ(parts[1].name, "UserComputerName");
    // The real host name is sent here, so the expected value has to come from the same function.
    EXPECT_EQ(parts[1].body, GetUserComputerName());
    EXPECT_EQ(parts[4].name, "DAW");
    EXPECT_EQ(parts[4].body, "Reaper");
    EXPECT_EQ(parts[5].name, "upload_file_minidump");
    EXPECT_EQ(parts[5].filename, kRecordName);
    EXPECT_EQ(parts[5].body, kReleaseCrash);
}
