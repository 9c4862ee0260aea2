/*
 * Builds the JSON texts and REST requests for one usage record and sends them through a transfer
 * that the caller supplies. The last function reads the service settings, stops with a log line
 * when they are unusable, gathers this computer's values and passes both to the overload that does
 * the network work. That overload looks the computer's object up by name: a non-empty id leads to
 * an update, an empty one to a create. Nothing is kept between calls, so each report starts with a
 * new look-up.
 */
#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"

#include <json/json.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/http/JsonAnswer.h"
#include "src/AudioProcessor/utility/BuildInfo.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/TextEncoding.h"

namespace zorv::usage {

namespace {

// The result brings its own surrounding quotes, so the callers below put it bare into their JSON
// text.
std::string quoted(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }

// The standalone suffix has no hyphen, unlike the others. kWrapperUndefined and any number outside
// the enum end in "-Unknown".
const char* wrapperSuffix(int wrapperKind) {
    switch (wrapperKind) {
        case kWrapperStandalone: return "Standalone";
        case kWrapperVst: return "-VST";
        case kWrapperAudioUnit: return "-AU";
        case kWrapperRtas: return "-RTAS";
        case kWrapperAax: return "-AAX";
        default: return "-Unknown";
    }
}

// Every usage call leaves the status unchecked: nobody reads their outcome
// but for the look-up, whose answer is checked as JSON instead.
net::Request usageRequest(const UsageService& service, std::string address, std::chrono::milliseconds timeout) {
    net::Request request;
    request.address = std::move(address);
    request.headers = service.identityHeaders();
    request.timeout = timeout;
    request.failOnHttpStatus = false;
    return request;
}

}  // namespace

// The braces fill UsageRecord by position. All four fields are strings, so a changed order here or
// in the struct still compiles and sends values under the wrong names.
UsageRecord UsageRecord::current(int wrapperKind) {
    return {getModuleVersionString(), linuxOsVersionText(), getComputerNameText(), getHostDescription(wrapperKind)};
}

// Takes only the three texts from the settings; the timeouts keep the struct's defaults, 20 s for
// the look-up and 10 s for sending.
UsageService UsageService::fromSettings(const net::ServiceSettings& settings) {
    UsageService service;
    service.baseAddress = settings.text(net::service_keys::kUsageServiceAddress);
    service.applicationId = settings.text(net::service_keys::kUsageApplicationId);
    service.restKey = settings.text(net::service_keys::kUsageRestKey);
    return service;
}

bool UsageService::configured() const { return !baseAddress.empty() && !applicationId.empty() && !restKey.empty(); }

std::string UsageService::classAddress() const { return baseAddress + "/1/classes/Usage"; }

std::vector<std::string> UsageService::identityHeaders() const {
    return {"X-Parse-Application-Id: " + applicationId, "X-Parse-REST-API-Key: " + restKey};
}

// Plain JSON, not yet fit for an address: findUsageObjectId escapes it. The key has to stay the
// one createBody writes, or a created object would not be found again. A computer named box gives
// {"PC_Name":"box"}.
std::string lookUpQuery(const UsageRecord& record) { return "{\"PC_Name\":" + quoted(record.computerName) + "}"; }

// The count starts at 1 because the create itself reports the first use; no update follows it.
// "DAWs" is an array from the start, which the AddUnique of updateBody needs.
std::string createBody(const UsageRecord& record) {
    return "{\"Platform\":\"Linux\","
           "\"Vesk_Ver\":" + quoted(record.version) + ","
           "\"OS_Ver\":" + quoted(record.osName) + ","
           "\"PC_Name\":" + quoted(record.computerName) + ","
           "\"DAWs\":[" + quoted(record.hostDescription) + "],"
           "\"Count\":1}";
}

// Count and hosts are sent as operations that the service applies to its stored values, so the old
// values need not be read first: a count of 4 becomes 5, and a host already in the list is not
// added twice. The computer name is left out, as it was the key the object was found by.
std::string updateBody(const UsageRecord& record) {
    return "{\"Count\":{\"__op\":\"Increment\",\"amount\":1}, "
           "\"OS_Ver\":" + quoted(record.osName) + ", "
           "\"Vesk_Ver\":" + quoted(record.version) + ", "
           "\"DAWs\":{\"__op\":\"AddUnique\",\"objects\":[" + quoted(record.hostDescription) + "]}}";
}

// For example {"results":[{"objectId":"a1"},{"objectId":"b2"}]} gives a1, while {"results":[]}
// gives empty text, which postUsageAnalytics takes as a computer not yet known.
std::string objectIdFromAnswer(std::string_view answer) {
    Json::Value root;
    if (!net::parseJson(answer, root) || !root.isObject())
        return {};
    // Indexing a value of the wrong type throws in JsonCpp: every step
    // checks the type first.
    const Json::Value results = root.get("results", Json::Value());
    if (!results.isArray() || results.empty())
        return {};
    const Json::Value& first = results[0u];
    if (!first.isObject())
        return {};
    const Json::Value id = first.get("objectId", Json::Value());
    // asString throws for arrays and objects, so only these types reach it. A number is turned
    // into its text, 42 into "42"; a missing id arrives as null and gives empty text.
    if (id.isString() || id.isNumeric() || id.isBool())
        return id.asString();
    return {};
}

std::string linuxOsVersionText() {
    utsname system{};
    if (::uname(&system) != 0)
        return "Linux";
    return std::string("Linux ") + system.release;
}

// The path /usr/bin/myhost with kWrapperVst gives "myhost(64)-VST" in a 64-bit build. The width is
// that of this code's own pointers. File names on Linux may hold any bytes, so the name passes
// validUtf8 before it can get into JSON.
std::string hostDescription(std::string_view executablePath, int wrapperKind) {
    std::string name;
    if (executablePath.empty()) {
        name = "Unknown";
    } else {
        // A path that ends in a slash has an empty file name and becomes "<unknown>", distinct
        // from the "Unknown" of an empty path.
        name = std::filesystem::path(executablePath).filename().string();
        if (name.empty())
            name = "<unknown>";
    }
    return validUtf8(name) + (sizeof(void*) == 8 ? "(64)" : "(32)") + wrapperSuffix(wrapperKind);
}

}  // namespace zorv::usage

// The product type matters only for 6.0 to 6.3: 6.1 is "Windows 7" with type 1 and "Windows Server
// 2008 R2" with any other. Minor versions of 6 above 3 leave the switch and share the last answer
// with major 7 and up, so 10.0 is "Newer than Win 8.1".
std::string getOsVersionText(int major, int minor, int productType) {
    const bool workstation = productType == 1;
    if (major < 5)
        return "Older than Win2000";
    if (major == 5) {
        switch (minor) {
            case 0: return "Windows 2000";
            case 1: return "Windows XP";
            case 2: return "Windows XP/Server 2003";
            default: return "Unknown windows version";
        }
    }
    if (major == 6) {
        switch (minor) {
            case 0: return workstation ? "Windows Vista" : "Windows Server 2008";
            case 1: return workstation ? "Windows 7" : "Windows Server 2008 R2";
            case 2: return workstation ? "Windows 8" : "Windows Server 2012";
            case 3: return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
            default: break;
        }
    }
    return "Newer than Win 8.1";
}

std::string getComputerNameText() {
    // The array is zeroed and the call is told one byte less than its size, so the last byte stays
    // zero and ends the text even where gethostname leaves a cut name unterminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return zorv::validUtf8(name);
}

std::string getHostDescription(int wrapperKind) {
    // With an error code read_symlink reports failure instead of throwing; the empty view passed
    // on then makes the name "Unknown". Otherwise the view points into executable, which lives
    // until the call returns.
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return zorv::usage::hostDescription(ec ? std::string_view() : executable.native(), wrapperKind);
}

std::string findUsageObjectId(const zorv::usage::UsageService& service, const zorv::usage::UsageRecord& record,
                              zorv::net::Transfer& transfer) {
    // The query holds braces, quotes and colons and so must be escaped before it joins the
    // address.
    const std::string address = service.classAddress() + "?where=" + zorv::net::escape(zorv::usage::lookUpQuery(record));
    std::string answer;
    if (!transfer.get(zorv::usage::usageRequest(service, address, service.lookUpTimeout), answer))
        return {};
    return zorv::usage::objectIdFromAnswer(answer);
}

bool updateUsageObject(const zorv::usage::UsageService& service, const std::string& objectId,
                       const zorv::usage::UsageRecord& record, zorv::net::Transfer& transfer) {
    // The service's address form keeps the double slash. The id comes from
    // the service's answer and is escaped into the path.
    zorv::net::Request request =
        zorv::usage::usageRequest(service, service.classAddress() + "//" + zorv::net::escape(objectId), service.sendTimeout);
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    // As the request does not fail on an HTTP status, true says that the transfer worked, not that
    // the service accepted the update.
    return static_cast<bool>(transfer.putStreamed(request, zorv::usage::updateBody(record)));
}

bool postUsageAnalytics(const zorv::usage::UsageService& service, const zorv::usage::UsageRecord& record,
                        zorv::net::Transfer& transfer) {
    // A found object ends the work even when its update fails: falling through to the create would
    // add a second object for the same computer.
    if (const std::string id = findUsageObjectId(service, record, transfer); !id.empty()) {
        updateUsageObject(service, id, record, transfer);
        return true;
    }
    zorv::net::Request request = zorv::usage::usageRequest(service, service.classAddress(), service.sendTimeout);
    request.headers.push_back("Content-Type: application/json; charset=utf-8");
    return static_cast<bool>(transfer.post(request, zorv::usage::createBody(record)));
}

bool postUsageAnalytics(int wrapperKind, zorv::net::Transfer& transfer) {
    const zorv::net::ServiceSettings settings = zorv::net::ServiceSettings::load();
    const zorv::usage::UsageService service = zorv::usage::UsageService::fromSettings(settings);
    // Asked before configured(), so that the log names the actual problem with the settings and
    // not just the values missing because of it. Both tests come before the record is gathered.
    if (!settings.problem().empty()) {
        qzLog(__FILE__, __LINE__, "usage records are off: %s", settings.problem().c_str());
        return false;
    }
    if (!service.configured()) {
        qzLog(__FILE__, __LINE__,
              "usage records are off: the service settings name no usage service address, application id and REST key");
        return false;
    }
    return postUsageAnalytics(service, zorv::usage::UsageRecord::current(wrapperKind), transfer);
}
