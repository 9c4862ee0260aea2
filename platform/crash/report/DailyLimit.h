#pragma once

#include <chrono>
#include <string>

#include "platform/files/PrivateFolder.h"

namespace zorv::crash {

// The reports the service accepted today, kept in a checkpoint file of the
// dump folder ("chkpoint-PlugIn", "chkpoint-WebView") as the local day and
// a count: "2026-12-31 3". A file that is missing or does not read counts 0
// for today; it is written again, through a temporary file and a rename,
// at the next accepted report.
class DailyLimit {
public:
    static constexpr int kReportsPerDay = 5;

    DailyLimit(const files::PrivateFolder& folder, std::string fileName);

    // Whether one more report may be sent on the day of `now`.
    bool allows(std::chrono::system_clock::time_point now) const;
    // Counts an accepted report; false when the file cannot be written.
    bool countAccepted(std::chrono::system_clock::time_point now) const;
    // The reports counted for the day of `now`.
    int acceptedOn(std::chrono::system_clock::time_point now) const;

    // "YYYY-MM-DD" of the local day.
    static std::string dayOf(std::chrono::system_clock::time_point now);

private:
    const files::PrivateFolder& folder_;
    std::string fileName_;
};

}  // namespace zorv::crash
