#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpTransfer.h"
#include "platform/http/ServiceSettings.h"

// Usage records: each new editor reports one use to the usage service, an
// outside REST service that keeps one object per computer in its class
// "Usage". The object of this computer is looked up by its name; a known
// one gets its count raised and its system fields and hosts updated, an
// unknown one is created with a count of 1.

namespace zorv::usage {

// The application frame's plug-in wrapper kinds.
enum WrapperKind : int {
    kWrapperUndefined = 0,
    kWrapperVst = 1,  // also the VST3 and LV2 wrappers
    kWrapperAudioUnit = 2,
    kWrapperRtas = 3,
    kWrapperAax = 4,
    kWrapperStandalone = 5,
};

// The field values of one record.
struct UsageRecord {
    std::string version;          // "Vesk_Ver": the module version
    std::string osName;           // "OS_Ver"
    std::string computerName;     // "PC_Name", also the look-up key
    std::string hostDescription;  // one of "DAWs"

    // The values of this program on this computer.
    static UsageRecord current(int wrapperKind);
};

// Where and as whom records are sent. Every value comes from the service
// settings; without an address, application id and REST key nothing is sent.
struct UsageService {
    std::string baseAddress;
    std::string applicationId;
    std::string restKey;
    std::chrono::milliseconds lookUpTimeout{20000};
    std::chrono::milliseconds sendTimeout{10000};

    static UsageService fromSettings(const net::ServiceSettings& settings);
    bool configured() const;
    // base address + "/1/classes/Usage"
    std::string classAddress() const;
    // "X-Parse-Application-Id: …" and "X-Parse-REST-API-Key: …"
    std::vector<std::string> identityHeaders() const;
};

// The texts the service gets. Every value is a JSON string (quoted and
// escaped), so any name gives valid JSON; plain ASCII names give exactly
// the service's established bytes and spacing.
std::string lookUpQuery(const UsageRecord& record);  // {"PC_Name":…}
std::string createBody(const UsageRecord& record);
std::string updateBody(const UsageRecord& record);
// The object id in a look-up answer: element 0 of "results" and its
// "objectId" as text; empty for anything else (no JSON, other types).
std::string objectIdFromAnswer(std::string_view answer);

// "Linux " and the kernel release.
std::string linuxOsVersionText();
// The host description for an executable's path: its base name, "(64)",
// then "Standalone" or the wrapper kind's suffix.
std::string hostDescription(std::string_view executablePath, int wrapperKind);

}  // namespace zorv::usage

// The system name from a version and product type (1: workstation), in the
// names the usage service has always been sent from Windows.
std::string getOsVersionText(int major, int minor, int productType);
// The computer's host name as UTF-8; empty when it cannot be read.
std::string getComputerNameText();
// The base name of this process's executable, "(64)", then "Standalone"
// for the standalone program or "-VST", "-AU", "-RTAS", "-AAX", "-Unknown".
std::string getHostDescription(int wrapperKind);

// The object id of this computer at the service, or empty text (also when
// the look-up fails).
std::string findUsageObjectId(const zorv::usage::UsageService& service, const zorv::usage::UsageRecord& record,
                              zorv::net::Transfer& transfer);
// Raises the object's count and updates its fields; false when the
// transfer failed.
bool updateUsageObject(const zorv::usage::UsageService& service, const std::string& objectId,
                       const zorv::usage::UsageRecord& record, zorv::net::Transfer& transfer);
// Looks the object up, then updates it or creates it. True when the record
// was handled: after an update whatever its outcome, after a create when
// it was sent. The service's status is not checked.
bool postUsageAnalytics(const zorv::usage::UsageService& service, const zorv::usage::UsageRecord& record,
                        zorv::net::Transfer& transfer);
// The same for this program, with the service from the service settings;
// false, with one log line, when they name no usage service. An abort of
// the transfer ends it at once.
bool postUsageAnalytics(int wrapperKind, zorv::net::Transfer& transfer);
