#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/juce/LogCapture.h"

using namespace zorv::usage;
using zorv::test::LogCapture;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRequest;
using zorv::test::LoopbackRoute;

namespace {

const UsageRecord kPlainRecord{"1.0.0.0.Release", "Linux 6.1.0-18-amd64", "studio-pc", "ZORV FX(64)Standalone"};

Json::Value parsed(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

// The usage service as the loopback fake offers it under `base`.
UsageService serviceAt(const LoopbackHttpServer& server, const std::string& base) {
    UsageService service;
    service.baseAddress = server.url(base);
    service.applicationId = "app-id-0123";
    service.restKey = "rest-key-4567";
    return service;
}

std::vector<LoopbackRequest> requestsUnder(const LoopbackHttpServer& server, const std::string& base) {
    std::vector<LoopbackRequest> found;
    for (auto& request : server.requests())
        if (request.path.rfind(base + "/", 0) == 0)
            found.push_back(request);
    return found;
}

void expectIdentity(const LoopbackRequest& request) {
    EXPECT_EQ(request.header("X-Parse-Application-Id"), "app-id-0123");
    EXPECT_EQ(request.header("X-Parse-REST-API-Key"), "rest-key-4567");
}

}  // namespace

TEST(UsageRecordTexts, PlainNamesGiveTheServiceBytes) {
    EXPECT_EQ(createBody(kPlainRecord),
              R"({"Platform":"Linux","Vesk_Ver":"1.0.0.0.Release","OS_Ver":"Linux 6.1.0-18-amd64",)"
              R"("PC_Name":"studio-pc","DAWs":["ZORV FX(64)Standalone"],"Count":1})");
    EXPECT_EQ(updateBody(kPlainRecord),
              R"({"Count":{"__op":"Increment","amount":1}, "OS_Ver":"Linux 6.1.0-18-amd64", )"
              R"("Vesk_Ver":"1.0.0.0.Release", "DAWs":{"__op":"AddUnique","objects":["ZORV FX(64)Standalone"]}})");
    EXPECT_EQ(lookUpQuery(kPlainRecord), R"({"PC_Name":"studio-pc"})");
}

TEST(UsageRecordTexts, AnyNameGivesValidJsonWithTheNameAsItsValue) {
    const std::string names[] = {
        R"(my "studio" pc)", R"(C:\Users\me)", "tab\there\nline\x01\x1f", "caf\xc3\xa9 \xe2\x99\xab",
        std::string(300, 'n'), R"(","Count":99,"x":")",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const UsageRecord record{name, name, name, name};
        const Json::Value create = parsed(createBody(record));
        EXPECT_EQ(create.size(), 6u);
        EXPECT_EQ(create["PC_Name"].asString(), name);
        EXPECT_EQ(create["DAWs"][0u].asString(), name);
        EXPECT_EQ(create["Count"].asInt(), 1);
        const Json::Value update = parsed(updateBody(record));
        EXPECT_EQ(update.size(), 4u);
        EXPECT_EQ(update["OS_Ver"].asString(), name);
        EXPECT_EQ(update["DAWs"]["objects"][0u].asString(), name);
        EXPECT_EQ(parsed(lookUpQuery(record))["PC_Name"].asString(), name);
    }
}

TEST(UsageRecordTexts, ObjectIdFromAnyAnswer) {
    const struct {
        const char* answer;
        std::string id;
    } cases[] = {
        {R"({"results":[{"objectId":"Ab12Cd"}]})", "Ab12Cd"},
        {R"({"results":[{"objectId":"first"},{"objectId":"second"}]})", "first"},
        {R"({"results":[{"objectId":42}]})", "42"},
        {R"({"results":[{"objectId":"a/b?c#d"}]})", "a/b?c#d"},
        {R"({"results":[]})", ""},
        {R"({})", ""},
        {R"({"results":"text"})", ""},
        {R"({"results":7})", ""},
        {R"({"results":{"objectId":"x"}})", ""},
        {R"({"results":["not an object"]})", ""},
        {R"({"results":[[1]]})", ""},
        {R"({"results":[{"objectId":null}]})", ""},
        {R"({"results":[{"objectId":{"id":"x"}}]})", ""},
        {R"({"results":[{}]})", ""},
        {R"(["results"])", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(objectIdFromAnswer(c.answer), c.id);
    }
    const std::string longId(10000, 'k');
    EXPECT_EQ(objectIdFromAnswer(R"({"results":[{"objectId":")" + longId + "\"}]}"), longId);
}

TEST(UsageRecordTexts, OsVersionTextsOfEveryRow) {
    const struct {
        int major, minor;
        const char* workstation;
        const char* server;
    } rows[] = {
        {5, 0, "Windows 2000", "Windows 2000"},
        {5, 1, "Windows XP", "Windows XP"},
        {5, 2, "Windows XP/Server 2003", "Windows XP/Server 2003"},
        {5, 3, "Unknown windows version", "Unknown windows version"},
        {6, 0, "Windows Vista", "Windows Server 2008"},
        {6, 1, "Windows 7", "Windows Server 2008 R2"},
        {6, 2, "Windows 8", "Windows Server 2012"},
        {6, 3, "Windows 8.1", "Windows Server 2012 R2"},
        {6, 4, "Newer than Win 8.1", "Newer than Win 8.1"},
        {10, 0, "Newer than Win 8.1", "Newer than Win 8.1"},
        {4, 9, "Older than Win2000", "Older than Win2000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        EXPECT_EQ(getOsVersionText(row.major, row.minor, 1), row.workstation);
        EXPECT_EQ(getOsVersionText(row.major, row.minor, 3), row.server);
    }
}

TEST(UsageRecordTexts, HostDescriptionsByWrapperKind) {
    const struct {
        const char* path;
        int kind;
        const char* description;
    } cases[] = {
        {"/opt/hosts/host.exe", kWrapperVst, "host.exe(64)-VST"},
        {"/opt/hosts/host", kWrapperAudioUnit, "host(64)-AU"},
        {"/opt/hosts/host", kWrapperRtas, "host(64)-RTAS"},
        {"/usr/bin/Studio Host", kWrapperAax, "Studio Host(64)-AAX"},
        {"/opt/zorv/ZORV FX", kWrapperStandalone, "ZORV FX(64)Standalone"},
        {"/opt/hosts/host", kWrapperUndefined, "host(64)-Unknown"},
        {"/opt/hosts/host", 6, "host(64)-Unknown"},
        {"", kWrapperVst, "Unknown(64)-VST"},
        {"/opt/hosts/", kWrapperVst, "<unknown>(64)-VST"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostDescription(c.path, c.kind), c.description) << c.path << " " << c.kind;
}

TEST(UsageRecordTexts, ThisSystemsValues) {
    EXPECT_EQ(getHostDescription(kWrapperStandalone), "UsageAnalytics_test(64)Standalone");
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(getComputerNameText(), name);
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    EXPECT_EQ(linuxOsVersionText(), std::string("Linux ") + system.release);
    const UsageRecord record = UsageRecord::current(kWrapperAax);
    EXPECT_FALSE(record.version.empty());
    EXPECT_EQ(record.hostDescription, "UsageAnalytics_test(64)-AAX");
}

TEST(UsageService, AnUnknownComputerIsCreated) {
    LoopbackHttpServer server({
        {.method = "GET", .path = "/u/1/classes/Usage", .body = R"({"results":[]})"},
        {.method = "POST", .path = "/u/1/classes/Usage", .status = 201, .body = R"({"objectId":"New1"})"},
    });
    zorv::net::Transfer transfer;
    EXPECT_TRUE(postUsageAnalytics(serviceAt(server, "/u"), kPlainRecord, transfer));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/u/1/classes/Usage?where=%7B%22PC_Name%22%3A%22studio-pc%22%7D");
    expectIdentity(requests[0]);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/u/1/classes/Usage");
    EXPECT_EQ(requests[1].body, createBody(kPlainRecord));
    EXPECT_TRUE(requests[1].bodyIsJson);
    expectIdentity(requests[1]);
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
}

TEST(UsageService, AKnownComputerIsIncrementedWithAChunkedPut) {
    const struct {
        const char* lookUp;
        const char* target;
    } cases[] = {
        {R"({"results":[{"objectId":"Ab12"}]})", "/1/classes/Usage//Ab12"},
        {R"({"results":[{"objectId":42}]})", "/1/classes/Usage//42"},
        {R"({"results":[{"objectId":"a/b?c#d"}]})", "/1/classes/Usage//a%2Fb%3Fc%23d"},
    };
    std::vector<LoopbackRoute> routes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string base = "/k" + std::to_string(i);
        routes.push_back({.method = "GET", .path = base + "/1/classes/Usage", .body = cases[i].lookUp});
        routes.push_back({.method = "PUT", .path = base + "/1/classes/Usage//", .prefix = true, .body = "{}"});
    }
    LoopbackHttpServer server(routes);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].lookUp);
        const std::string base = "/k" + std::to_string(i);
        zorv::net::Transfer transfer;
        EXPECT_TRUE(postUsageAnalytics(serviceAt(server, base), kPlainRecord, transfer));
        const auto requests = requestsUnder(server, base);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "GET");
        const LoopbackRequest& put = requests[1];
        EXPECT_EQ(put.method, "PUT");
        EXPECT_EQ(put.target, base + cases[i].target);
        EXPECT_TRUE(put.chunked);
        EXPECT_EQ(put.body, updateBody(kPlainRecord));
        EXPECT_TRUE(put.bodyIsJson);
        expectIdentity(put);
        EXPECT_EQ(put.header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST(UsageService, EveryLookUpWithoutAnIdLeadsToACreate) {
    const LoopbackRoute lookUps[] = {
        {.body = R"({"results":[]})"},
        {.body = R"({"results":"text"})"},
        {.body = R"({"results":[{"objectId":null}]})"},
        {.body = R"({"results":[{"objectId":{"x":1}}]})"},
        {.body = "<html>not json</html>"},
        {.status = 500, .body = R"({"error":"internal"})"},
        {.reset = true},
        {.stall = true},
    };
    std::vector<LoopbackRoute> routes;
    for (std::size_t i = 0; i < std::size(lookUps); ++i) {
        LoopbackRoute lookUp = lookUps[i];
        lookUp.method = "GET";
        lookUp.path = "/c" + std::to_string(i) + "/1/classes/Usage";
        routes.push_back(lookUp);
        routes.push_back({.method = "POST", .path = lookUp.path, .status = 201});
    }
    LoopbackHttpServer server(routes);
    for (std::size_t i = 0; i < std::size(lookUps); ++i) {
        SCOPED_TRACE(i);
        const std::string base = "/c" + std::to_string(i);
        UsageService service = serviceAt(server, base);
        service.lookUpTimeout = std::chrono::milliseconds(300);  // for the stalled look-up
        zorv::net::Transfer transfer;
        EXPECT_TRUE(postUsageAnalytics(service, kPlainRecord, transfer));
        const auto requests = requestsUnder(server, base);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].body, createBody(kPlainRecord));
    }
}

TEST(UsageService, HostileNamesReachTheServiceAsValidJson) {
    LoopbackHttpServer server({
        {.method = "GET", .path = "/h/1/classes/Usage", .body = R"({"results":[]})"},
        {.method = "POST", .path = "/h/1/classes/Usage", .status = 201},
    });
    const std::string name = "pc \"one\" \\ caf\xc3\xa9 " + std::string(300, 'x');
    zorv::net::Transfer transfer;
    EXPECT_TRUE(postUsageAnalytics(serviceAt(server, "/h"), {name, name, name, name}, transfer));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, "where=" + zorv::net::escape(lookUpQuery({name, name, name, name})));
    EXPECT_TRUE(requests[1].bodyIsJson);
    EXPECT_EQ(parsed(requests[1].body)["PC_Name"].asString(), name);
}

TEST(UsageService, NothingIsSentWithoutSettings) {
    const auto folder = std::filesystem::temp_directory_path() / ("zorv-usage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    LoopbackHttpServer server({LoopbackRoute{.path = "/", .prefix = true}});
    const struct {
        const char* file;  // null: no file
        const char* logged;
    } cases[] = {
        {nullptr, "usage records are off: no service settings at"},
        {"not json", "usage records are off: the service settings"},
        {R"({"usageServiceAddress": "ADDRESS", "usageApplicationId": "id"})", "no usage service address, application id and REST key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        const auto file = folder / "services.json";
        std::filesystem::remove(file);
        if (c.file != nullptr) {
            std::string text = c.file;
            if (const auto at = text.find("ADDRESS"); at != std::string::npos)
                text.replace(at, 7, server.url(""));
            std::ofstream(file) << text;
        }
        ::setenv(zorv::net::kServiceSettingsVariable, file.c_str(), 1);
        LogCapture log;
        zorv::net::Transfer transfer;
        EXPECT_FALSE(postUsageAnalytics(kWrapperVst, transfer));
        EXPECT_EQ(log.count("usage records are off"), 1);
        EXPECT_TRUE(log.contains(c.logged));
    }
    ::unsetenv(zorv::net::kServiceSettingsVariable);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(server.requests().empty());
}

TEST(UsageService, TheSettingsNameTheServiceAndItsKeys) {
    LoopbackHttpServer server({
        {.method = "GET", .path = "/s/1/classes/Usage", .body = R"({"results":[]})"},
        {.method = "POST", .path = "/s/1/classes/Usage", .status = 201},
    });
    const auto file = server.folder() / "services.json";
    std::ofstream(file) << R"({"usageServiceAddress": ")" << server.url("/s")
                        << R"(", "usageApplicationId": "app-id-0123", "usageRestKey": "rest-key-4567"})";
    ::setenv(zorv::net::kServiceSettingsVariable, file.c_str(), 1);
    zorv::net::Transfer transfer;
    const bool sent = postUsageAnalytics(kWrapperVst, transfer);
    ::unsetenv(zorv::net::kServiceSettingsVariable);
    EXPECT_TRUE(sent);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    expectIdentity(requests[1]);
    const Json::Value body = parsed(requests[1].body);
    EXPECT_EQ(body["Platform"].asString(), "Linux");
    EXPECT_EQ(body["DAWs"][0u].asString(), "UsageAnalytics_test(64)-VST");
    EXPECT_EQ(body["PC_Name"].asString(), getComputerNameText());
}
