// Every registered effect id through the checks that every effect must pass.
// Each id is its own set of CTest entries, so a family is covered the moment
// it registers, and ctest -j spreads the ids over the cores.
#include <gtest/gtest.h>

#include <string>

#include "dsp/framework/FxRegistry.h"
#include "tests/conformance/ConformanceRig.h"

namespace zorv::conformance {
namespace {

void expectClean(const Problems& problems) {
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
}

class Conformance : public ::testing::TestWithParam<std::string> {
protected:
    Subject subject() const { return registeredSubject(GetParam()); }
};

TEST_P(Conformance, Creation) { expectClean(checkCreation(subject())); }
TEST_P(Conformance, BypassPassesInput) { expectClean(checkBypassPassesInput(subject())); }
TEST_P(Conformance, BoundedOutput) { expectClean(checkBoundedOutput(subject())); }

TEST_P(Conformance, BlockSizeInvariance) {
    const Subject s = subject();
    if (!s.entry.deterministic || !s.entry.blockSizeInvariant)
        GTEST_SKIP() << s.entry.reason;
    expectClean(checkBlockSizeInvariance(s));
}

TEST_P(Conformance, NoAllocation) { expectClean(checkNoAllocation(subject())); }
TEST_P(Conformance, ParameterAbuse) { expectClean(checkParameterAbuse(subject())); }
TEST_P(Conformance, IndexRule) { expectClean(checkIndexRule(subject())); }
TEST_P(Conformance, TempoRule) { expectClean(checkTempoRule(subject())); }
TEST_P(Conformance, RateChanges) { expectClean(checkRateChanges(subject())); }
TEST_P(Conformance, MetersAndData) { expectClean(checkMetersAndData(subject())); }
TEST_P(Conformance, WrapperChannels) { expectClean(checkWrapperChannels(subject())); }
TEST_P(Conformance, TextsAndNames) { expectClean(checkTextsAndNames(subject())); }

// Test names allow letters, digits and underscores only: "AC Boost" runs as "AC_Boost".
std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Effects, Conformance, ::testing::ValuesIn(DSPLib::makeFxIdList()), testName);

TEST(ConformanceEntries, NameTableIdsWithReasons) {
    for (const std::string& problem : entryProblems(conformanceEntries()))
        ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace zorv::conformance
