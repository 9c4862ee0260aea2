/*
 * Checks the daily count of accepted reports, which lives in a one-line checkpoint file holding a
 * local date and a number. The tests pass in the time, so they can change the day at will, and
 * read the file back to see exactly what was written. Each test works in a private folder of its
 * own under /tmp.
 */
#include "platform/crash/report/DailyLimit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using zorv::crash::DailyLimit;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Local noon of a day, so that no time zone moves it to another day.
Clock::time_point noonOf(int year, int month, int day) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies.
    local.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&local));
}

class DailyLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorv-daily-limit-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        path = pattern;
        std::string why;
        folder = zorv::files::PrivateFolder::open(path, why);
        ASSERT_TRUE(folder.isOpen()) << why;
    }
    void TearDown() override { fs::remove_all(path); }

    // A missing file reads as empty text.
    std::string checkpoint() const {
        std::ifstream in(path / "chkpoint-PlugIn");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path path;
    zorv::files::PrivateFolder folder;
};

}  // namespace

TEST_F(DailyLimitTest, FiveReportsADayThenANewDayStartsAtZero) {
    const DailyLimit limit(folder, "chkpoint-PlugIn");
    const auto day = noonOf(2026, 12, 31);
    for (int i = 0; i < DailyLimit::kReportsPerDay; ++i) {
        // Asking does not count; the number rises through countAccepted alone, so both calls are
        // needed for each report.
        EXPECT_TRUE(limit.allows(day)) << i;
        EXPECT_TRUE(limit.countAccepted(day + std::chrono::minutes(i)));
    }
    EXPECT_EQ(checkpoint(), "2026-12-31 5\n");
    EXPECT_FALSE(limit.allows(day));  // the sixth
    // Noon plus eleven hours is 23:00, still the same day.
    EXPECT_FALSE(limit.allows(day + std::chrono::hours(11)));

    const auto next = noonOf(2027, 1, 1);
    // The file still says 2026-12-31 5 here; a count with another date is worth zero.
    EXPECT_EQ(limit.acceptedOn(next), 0);
    EXPECT_TRUE(limit.allows(next));
    EXPECT_TRUE(limit.countAccepted(next));
    EXPECT_EQ(checkpoint(), "2027-01-01 1\n");
    EXPECT_FALSE(fs::exists(path / "chkpoint-PlugIn.tmp"));
}

TEST_F(DailyLimitTest, ACorruptCheckpointCountsZeroAndIsWrittenAgain) {
    const auto day = noonOf(2026, 6, 1);
    for (const std::string& text : {std::string("garbage"), std::string("2026-06-01"), std::string("2026-06-01 -3\n"),
                                   std::string("2026-06-01 5x\n"), std::string("2026-06-01 99999999999999999999\n"),
                                   std::string("2026-06-01 \n"), std::string(100, '5'), std::string("\0\0\0", 3)}) {
        std::ofstream(path / "chkpoint-PlugIn", std::ios::binary | std::ios::trunc) << text;
        const DailyLimit limit(folder, "chkpoint-PlugIn");
        // A line counts only as a whole: a missing, negative or overflowing number, or characters
        // after it, make it zero rather than an error.
        EXPECT_EQ(limit.acceptedOn(day), 0) << text;
        EXPECT_TRUE(limit.countAccepted(day));
        EXPECT_EQ(checkpoint(), "2026-06-01 1\n");
    }
    // A link where the checkpoint should be is never followed.
    fs::remove(path / "chkpoint-PlugIn");
    // The target holds a valid full count for the same day, so following the link would give 5
    // instead of 0.
    std::ofstream(path / "elsewhere") << "2026-06-01 5\n";
    fs::create_symlink(path / "elsewhere", path / "chkpoint-PlugIn");
    EXPECT_EQ(DailyLimit(folder, "chkpoint-PlugIn").acceptedOn(day), 0);
}
