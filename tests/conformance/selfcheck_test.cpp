// The suite checked against small effects that are broken on purpose: each is
// caught by the check meant for it, and well-behaved test effects, mono and
// stereo, pass every check.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/FxRegistry.h"
#include "tests/conformance/ConformanceRig.h"

namespace zorv::conformance {
namespace {

using ::testing::HasSubstr;
using ::testing::Contains;
using ::testing::IsEmpty;

// A one-pole low-pass with one parameter (its corner, 0..1), limited at use as
// the house rules ask.
class GoodLowpass : public FxCommon {
public:
    // Indices 0 and 1 are accepted and read back, but only the value at index 0 reaches
    // coefficient().
    int32_t getNumParameters() override { return 2; }
    void setParameter(int32_t index, float value) override {
        if (isParameterIndex(index))
            values_[static_cast<size_t>(index)] = value;
    }
    float getParameter(int32_t index) override { return isParameterIndex(index) ? values_[static_cast<size_t>(index)] : 0.0f; }
    // Clears the filter history only; the parameter values stay as they were set.
    void refresh() override { state_ = 0.0f; }
    void processChannels(float** in, float** out, int32_t frames) override {
        // The lambda calls the virtual filter(), so a derived test effect replaces the sample loop
        // alone and inherits the rest of the processing path.
        runProcess(in, out, frames, 1, [this](float** i, float** o, int32_t n) { filter(i[0], o[0], n); });
    }

protected:
    float coefficient() const {
        const float v = values_[0];
        // NaN has to be caught before the clamp, because std::clamp hands a NaN back unchanged.
        // Infinities need no such case: they land on 0 or 1.
        const float limited = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        // The result stays within 0.05 and 0.95, so the filter is stable and never stands still.
        // The default value 0.5 gives 0.05 + 0.45 = 0.5.
        return 0.05f + 0.9f * limited;
    }
    virtual void filter(const float* in, float* out, int32_t n) {
        const float a = coefficient();
        // The history goes through a local copy and is stored back after the loop. Carrying it
        // from one call to the next is what makes the output independent of where the blocks are
        // cut.
        float s = state_;
        for (int32_t k = 0; k < n; ++k) {
            s += a * (in[k] - s);
            out[k] = s;
        }
        state_ = s;
    }

    // One slot more than getNumParameters() reports. ReadsAtIndexN answers from the third one, so
    // its wrong index still reads inside the array.
    std::array<float, 3> values_{0.5f, 0.5f, 0.0f};
    float state_ = 0.0f;
};

// A stereo effect: a cross-feed with a level meter per channel (kind 2, two
// floats) and a 16-byte data block (kind 1) that it returns and takes.
class GoodStereo : public FxCommon {
public:
    int32_t getNumParameters() override { return 1; }
    void setParameter(int32_t index, float value) override {
        if (index == 0)
            mix_ = value;
    }
    float getParameter(int32_t index) override { return index == 0 ? mix_ : 0.0f; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override {
        // The lambda is given pointers and a frame count but no channel count, so the count is
        // captured from the block.
        runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
            // Halving the limited value keeps m at 0.5 or less, where both outputs are the same
            // average. The default 0.3 gives m = 0.15: left out is 0.85 of left plus 0.15 of
            // right.
            const float m = std::isnan(mix_) ? 0.0f : std::clamp(mix_, 0.0f, 1.0f) * 0.5f;
            for (int32_t k = 0; k < n; ++k) {
                // Both inputs are read before either output is written, so the result also holds
                // when the input and output buffers are the same. With one channel r equals l, the
                // mix gives l back up to rounding, and index 1 is never touched.
                const float l = in[0][k];
                const float r = channels > 1 ? in[1][k] : l;
                out[0][k] = (1.0f - m) * l + m * r;
                if (channels > 1)
                    out[1][k] = (1.0f - m) * r + m * l;
                // Peak level with a decay per sample, not per block, so the block length does not
                // change it. After a peak of 1.0, 1000 silent frames leave about 0.37.
                levels_[0] = std::max(levels_[0] * 0.999f, std::fabs(l));
                levels_[1] = std::max(levels_[1] * 0.999f, std::fabs(r));
            }
        });
    }
    // The 8 bytes are the two floats of levels_. The size test and the copy in getMeterValue()
    // must change together with this number.
    int32_t getMeterKind(int32_t kind) override { return kind == 2 ? 8 : 0; }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        if (kind != 2 || !destination || size < 8)
            return false;
        std::memcpy(destination, levels_, 8);
        return true;
    }
    int32_t getIRLength(int32_t kind) override { return kind == 1 ? 16 : 0; }
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override {
        if (kind != 1 || !destination || size < 16)
            return false;
        std::memcpy(destination, data_, 16);
        return true;
    }
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override {
        // Taking the block demands exactly 16 bytes, while copyIR() also accepts a larger
        // destination and fills its first 16 bytes. A refused call leaves data_ as it was.
        if (kind != 1 || !source || size != 16)
            return false;
        std::memcpy(data_, source, 16);
        return true;
    }

private:
    float mix_ = 0.3f;
    float levels_[2] = {0.0f, 0.0f};
    uint8_t data_[16] = {};
};

// Broken: keeps a fresh scratch buffer per block.
class AllocatesInProcess : public GoodLowpass {
    void filter(const float* in, float* out, int32_t n) override {
        // The assignment allocates the new buffer and then frees the previous one, on every call.
        // The samples still come from GoodLowpass::filter(), so the output itself gives no sign of
        // it.
        scratch_ = std::make_unique<float[]>(static_cast<size_t>(n));
        GoodLowpass::filter(in, out, n);
    }
    std::unique_ptr<float[]> scratch_;
};

// Broken: uses its parameter unlimited, so a NaN stays in the filter state.
class NanAfterNanParameter : public GoodLowpass {
    void filter(const float* in, float* out, int32_t n) override {
        // A NaN in values_[0] makes a, then s, then state_ NaN. Setting the parameter back to 0.5
        // does not help, since s += a * (in[k] - s) stays NaN; it takes refresh() to clear it.
        const float a = 0.05f + 0.9f * values_[0];
        float s = state_;
        for (int32_t k = 0; k < n; ++k) {
            s += a * (in[k] - s);
            // The clamp holds large finite and infinite values within 2.0 but lets NaN through,
            // and it limits the output only: state_ keeps the unlimited s.
            out[k] = std::clamp(s, -2.0f, 2.0f);
        }
        state_ = s;
    }
};

// Broken: answers 8 bytes for meter kind 0 but writes 9.
class WritesPastItsMeter : public GoodLowpass {
public:
    int32_t getMeterKind(int32_t kind) override { return kind == 0 ? 8 : 0; }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        if (kind != 0 || !destination || size < 8)
            return false;
        // A destination of exactly 8 bytes passes the size test above, so the call answers true
        // and the ninth byte falls just behind the buffer.
        std::memset(destination, 1, 9);
        return true;
    }
};

// Broken: clears its history whenever the block length changes.
class RestartsOnNewBlockSize : public GoodLowpass {
    void filter(const float* in, float* out, int32_t n) override {
        // On a new instance a first block of another length clears a history that is still zero.
        // The output differs only when the length changes later, for example 64 frames and then
        // 17.
        if (n != lastFrames_)
            state_ = 0.0f;
        lastFrames_ = n;
        GoodLowpass::filter(in, out, n);
    }
    // Starts at 64, so a run made up of 64-frame blocks never clears the history and sounds like
    // GoodLowpass.
    int32_t lastFrames_ = 64;
};

// Broken: reads one slot past its parameters.
class ReadsAtIndexN : public GoodLowpass {
public:
    // Any value but 0 will do here: an index outside the parameters must read 0, so a slot left at
    // 0 would hide the wrong answer.
    ReadsAtIndexN() { values_[2] = 0.5f; }
    float getParameter(int32_t index) override {
        return (index >= 0 && index <= 2) ? values_[static_cast<size_t>(index)] : 0.0f;
    }
};

// A dual-path split: path A (outputs c) gets the input, path B (outputs
// c + 2) half of it. A record of n channels comes with four pointers.
class GoodSplit : public FxCommon {
public:
    int32_t getNumParameters() override { return 0; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override {
        // The loop runs over the record's real channel count, not the four pointers: one channel
        // writes outputs 0 and 2, two channels write 0 to 3. The caller must supply pointers up to
        // c + 2.
        runProcessBlock(block, [channels = block.channels](float** in, float** out, int32_t n) {
            for (int32_t c = 0; c < channels; ++c)
                for (int32_t k = 0; k < n; ++k) {
                    out[c][k] = in[c][k];
                    out[c + 2][k] = 0.5f * in[c][k];
                }
        });
    }
};

// A dual-path mix: output c is the sum of inputs c and c + 2.
class GoodMix : public FxCommon {
public:
    int32_t getNumParameters() override { return 0; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override {
        // Inputs c + 2 are read although the record counts only the first ones, so they must hold
        // valid samples. Two inputs peaking at 1.0 sum to at most 2.0, far below the default
        // peakBound of 16.
        runProcessBlock(block, [channels = block.channels](float** in, float** out, int32_t n) {
            for (int32_t c = 0; c < channels; ++c)
                for (int32_t k = 0; k < n; ++k)
                    out[c][k] = in[c][k] + in[c + 2][k];
        });
    }
};

// Broken: a split that never writes path B.
class ForgetsPathB : public GoodSplit {
public:
    void processBlock(const FxBlock& block) override {
        // Outputs c + 2 keep whatever the caller left in them.
        runProcessBlock(block, [channels = block.channels](float** in, float** out, int32_t n) {
            for (int32_t c = 0; c < channels; ++c)
                std::copy_n(in[c], n, out[c]);
        });
    }
};

// Broken: leaves the text of its second parameter and the name of its first empty.
class EmptyTexts : public GoodLowpass {
public:
    // The text is empty at index 1 and the name at index 0, so a report that mixes up the two
    // accessors or their indices does not match the test.
    std::wstring getParameterText(int32_t index) override {
        return index == 1 ? std::wstring() : GoodLowpass::getParameterText(index);
    }
    std::wstring getParameterName(int32_t index) override {
        return index == 0 ? std::wstring() : GoodLowpass::getParameterName(index);
    }
};

// Each test gets its own fixture and so its own registry. A Subject holds a plain pointer to that
// registry and must not outlive the fixture.
class SelfCheck : public ::testing::Test {
protected:
    SelfCheck() : registry(DSPLib::FxRegistry::Check::none) {
        registry.add<GoodLowpass>("good mono");
        registry.add<GoodStereo>("good stereo");
        registry.add<AllocatesInProcess>("allocates");
        registry.add<NanAfterNanParameter>("keeps NaN");
        registry.add<WritesPastItsMeter>("meter overrun");
        registry.add<RestartsOnNewBlockSize>("restarts");
        registry.add<ReadsAtIndexN>("reads at N");
        registry.add<GoodSplit>("good split");
        registry.add<GoodMix>("good mix");
        registry.add<ForgetsPathB>("forgets path B");
        registry.add<EmptyTexts>("empty texts");
    }
    // The entry sets the id alone, so every check applies with its default limits, such as a
    // tolerance of 1e-5.
    Subject subject(const std::string& id) const { return Subject{id, &registry, ConformanceEntry{.id = id}}; }
    Subject dualPath(const std::string& id, bool writesPathB) const {
        // Four pointers are handed over, and writesPathB decides whether outputs 2 and 3 are
        // checked too.
        return Subject{id, &registry, ConformanceEntry{.id = id, .recordChannels = 4, .writesPathB = writesPathB}};
    }

    DSPLib::FxRegistry registry;
};

TEST_F(SelfCheck, WellBehavedEffectsPassEveryCheck) {
    // The mix is declared with writesPathB false because it writes outputs 0 and 1 only; with
    // true, its untouched outputs would be checked.
    for (const Subject& s : {subject("good mono"), subject("good stereo"), dualPath("good split", true),
                             dualPath("good mix", false)}) {
        // The expectations below are shared by four effects, so a failure needs the id to tell
        // which one it belongs to.
        SCOPED_TRACE(s.id);
        EXPECT_THAT(checkCreation(s), IsEmpty());
        EXPECT_THAT(checkBypassPassesInput(s), IsEmpty());
        EXPECT_THAT(checkBoundedOutput(s), IsEmpty());
        EXPECT_THAT(checkBlockSizeInvariance(s), IsEmpty());
        EXPECT_THAT(checkNoAllocation(s), IsEmpty());
        EXPECT_THAT(checkParameterAbuse(s), IsEmpty());
        EXPECT_THAT(checkIndexRule(s), IsEmpty());
        EXPECT_THAT(checkTempoRule(s), IsEmpty());
        EXPECT_THAT(checkRateChanges(s), IsEmpty());
        EXPECT_THAT(checkMetersAndData(s), IsEmpty());
        EXPECT_THAT(checkWrapperChannels(s), IsEmpty());
        EXPECT_THAT(checkTextsAndNames(s), IsEmpty());
    }
}

TEST_F(SelfCheck, DualPathOutputLeftUnwritten) {
    const Subject s = dualPath("forgets path B", true);
    // ForgetsPathB itself produces no NaN from finite input: the expected nan is what the output
    // buffer held before the call.
    EXPECT_THAT(checkBoundedOutput(s), Contains(HasSubstr("output not finite: nan")));
    EXPECT_THAT(checkWrapperChannels(s), Contains(HasSubstr("of channel 2")));
}

TEST_F(SelfCheck, AllocationInProcessBlock) {
    EXPECT_THAT(checkNoAllocation(subject("allocates")), Contains(HasSubstr("allocation(s) in processBlock")));
}

TEST_F(SelfCheck, NanLeftInTheFilterState) {
    EXPECT_THAT(checkParameterAbuse(subject("keeps NaN")), Contains(HasSubstr("output not finite")));
    // Covers the time after the parameter is back in range, when only the NaN kept in state_ can
    // still spoil the output.
    EXPECT_THAT(checkParameterAbuse(subject("keeps NaN")), Contains(HasSubstr("was restored")));
}

TEST_F(SelfCheck, WritePastTheMeterSize) {
    EXPECT_THAT(checkMetersAndData(subject("meter overrun")), Contains(HasSubstr("writes outside its reported size")));
}

TEST_F(SelfCheck, HistoryRestartedOnANewBlockSize) {
    EXPECT_THAT(checkBlockSizeInvariance(subject("restarts")), Contains(HasSubstr("block sizes differ")));
}

TEST_F(SelfCheck, ReadAtIndexN) {
    // Two parameters make index 2 the first one outside, and 0.5 is the value the constructor put
    // there.
    EXPECT_THAT(checkIndexRule(subject("reads at N")), Contains(HasSubstr("getParameter(2) answers 0.5")));
}

TEST_F(SelfCheck, EmptyTextOrName) {
    const Problems problems = checkTextsAndNames(subject("empty texts"));
    EXPECT_THAT(problems, Contains(HasSubstr("parameter 1 has an empty text")));
    EXPECT_THAT(problems, Contains(HasSubstr("parameter 0 has an empty name")));
}

// Needs no fixture, since entryProblems() takes the list alone and no effect is created.
TEST(ConformanceEntriesSelfCheck, EntriesOutsideTheTableFail) {
    const std::vector<ConformanceEntry> entries{
        {.id = "Dummy", .reason = "an example"},
        {.id = "Dummmy", .reason = "a typing slip"},
        {.id = "zorv.filter"},
    };
    const std::vector<std::string> problems = entryProblems(entries);
    EXPECT_THAT(problems, Contains(HasSubstr("\"Dummmy\" names no effect id")));
    EXPECT_THAT(problems, Contains(HasSubstr("\"zorv.filter\" gives no reason")));
    // One problem for each of the two bad entries and none for "Dummy". The exact count also
    // catches a false report that the two expectations above would let pass.
    EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
}  // namespace zorv::conformance
