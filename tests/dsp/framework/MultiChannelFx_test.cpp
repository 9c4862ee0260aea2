/*
 * Drives a MultiChannelFx over recording effects and checks what reached each instance and what
 * came back. The fixture registers the effects in its own registry, and a test builds a wrapper by
 * id, sets the channel count, calls it, then inspects instances through at(). Order matters
 * because the static mode and instance counter are read when an effect is constructed, so they are
 * set before the wrapper exists. The event log is shared by the instances, which makes the order
 * of calls between them visible. The last test uses the global registry instead.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/MultiChannelFx.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

using DSPLib::FxRegistry;
using DSPLib::MultiChannelFx;
using zorv::test::AllocationGuard;

namespace {

// What the test effects saw, in order, across all instances.
std::vector<std::string> events;

// A test effect that records its calls and the record it was handed. Each
// instance numbers itself, offers meter kind 3 (4 bytes: its number) and data
// kind 1 (8 bytes), and answers setIR with `irAnswer`.
class RecordingFx : public FxCommon {
public:
    // Supplies each instance's number and outlives a test, so the fixture sets it back to 0; the
    // wrapper's first instance is then 0 and its second 1.
    static inline int made = 0;
    // Copied into `mode` during construction. Changing it later affects only instances made
    // afterwards, so a test sets it before building its wrapper.
    static inline int32_t modeToReport = 1;

    RecordingFx() : number(made++), mode(modeToReport) {}
    int32_t getNumParameters() override { return 4; }
    void setParameter(int32_t index, float value) override {
        // The check keeps an index outside the parameters from reaching the array; such a write is
        // dropped and such a read gives 0.
        if (isParameterIndex(index))
            values[static_cast<size_t>(index)] = value;
    }
    float getParameter(int32_t index) override {
        return isParameterIndex(index) ? values[static_cast<size_t>(index)] : 0.0f;
    }
    void refresh() override { events.push_back("refresh " + std::to_string(number)); }
    void sampleRateChanged() override { events.push_back("rateChanged " + std::to_string(number)); }
    void setSampleRate(float rate) override {
        // The base class stores the rate first, then the call is logged. It is a different event
        // from "rateChanged", so a test can tell setting the rate from announcing it.
        FxCommon::setSampleRate(rate);
        events.push_back("setRate " + std::to_string(number));
    }
    void setEnabled(bool on) override {
        FxCommon::setEnabled(on);
        events.push_back(std::string(on ? "enable " : "disable ") + std::to_string(number));
    }
    void tempoChanged() override { events.push_back("tempoChanged " + std::to_string(number)); }
    void getNumOutputChannels(int32_t& m) override { m = mode; }
    void processBlock(const FxBlock& block) override {
        // Copies the record with its pointer values, not the samples, so tests can compare
        // addresses to see which arrays the wrapper handed over.
        last = block;
        // May allocate when the vector grows, so a test that forbids allocation has to reserve
        // room first.
        frames.push_back(block.frames);
        // A block-dependent output: each sample is its input plus this call's frame count.
        for (int32_t ch = 0; ch < block.channels; ++ch)
            for (int32_t i = 0; i < block.frames; ++i)
                block.outputs[ch][i] = block.inputs[ch][i] + static_cast<float>(block.frames) + 0.5f * static_cast<float>(ch);
    }
    // Answers with a size in bytes, not a kind; 0 means the kind is not offered.
    int32_t getMeterKind(int32_t kind) override { return kind == 3 ? 4 : 0; }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        if (kind != 3 || !destination || size < 4)
            return false;
        // Instance 0 gives 100 and instance 1 gives 101, so a tag differs from zeroed memory and
        // shows whose value it is.
        const int32_t tag = 100 + number;
        std::memcpy(destination, &tag, 4);
        return true;
    }
    int32_t getIRLength(int32_t kind) override { return kind == 1 ? 8 : 0; }
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override {
        if (kind != 1 || !destination || size < 8)
            return false;
        // Fills all eight bytes with one value per instance: 0x10 for instance 0, 0x11 for
        // instance 1.
        std::memset(destination, 0x10 + number, 8);
        return true;
    }
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override {
        // Recorded before answering, so a refused call counts as well. Any kind is accepted here,
        // and the source pointer is kept only for comparison.
        irSeen.push_back({kind, source, size});
        return irAnswer;
    }

    struct IrCall { int32_t kind; const uint8_t* source; int32_t size; };
    int number;
    int32_t mode;
    std::array<float, 4> values{};
    FxBlock last{};
    std::vector<int32_t> frames;
    std::vector<IrCall> irSeen;
    bool irAnswer = true;
};

// Creation succeeds once only: the second instance cannot be made.
class OnceFx : public RecordingFx {};
// Hands out one instance and then null, which lets a test reach the state where two channels are
// wanted but only one effect exists. Registering it must not use up that instance.
class OnceFactory : public DSPLib::IFxFactory {
public:
    std::unique_ptr<IFxCommon> create() const override {
        if (used_)
            return nullptr;
        used_ = true;
        return std::make_unique<OnceFx>();
    }
    int32_t size() const override { return sizeof(OnceFx); }
    std::string_view className() const override { return "OnceFx"; }

private:
    // Mutable because create() is const. It is never cleared; each test gets a fresh factory with
    // its fixture.
    mutable bool used_ = false;
};

class WrapperTest : public ::testing::Test {
protected:
    WrapperTest() : registry(FxRegistry::Check::none) {
        registry.add<RecordingFx>("rec");
        registry.tryRegister("once", std::make_unique<OnceFactory>());
        // Done after the registrations, so numbering starts at 0 even if registering made an
        // instance.
        RecordingFx::made = 0;
        RecordingFx::modeToReport = 1;
        events.clear();
    }
    ~WrapperTest() override { RecordingFx::modeToReport = 1; }

    // The cast is unchecked and getInstance() gives null for a channel without an instance, so
    // pass only a channel that has one. It also fits "once", whose effect derives from
    // RecordingFx.
    static RecordingFx& at(MultiChannelFx& fx, int32_t channel) {
        return *static_cast<RecordingFx*>(fx.getInstance(channel));
    }

    // Wrappers are locals of the test bodies and are destroyed before this member, so the registry
    // outlives those built on it.
    FxRegistry registry;
};

}  // namespace

TEST_F(WrapperTest, UnknownIdThrows) {
    try {
        MultiChannelFx fx("no such effect", registry);
        // Without this, a constructor that throws nothing would let the test pass.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid fxid");
    }
    // Ids are matched with case: "rec" is registered, "Rec" is not.
    EXPECT_THROW(MultiChannelFx("Rec", registry), std::invalid_argument);
}

TEST_F(WrapperTest, ConstructionReadsTheModeOnce) {
    RecordingFx::modeToReport = 2;
    MultiChannelFx fx("rec", registry);
    EXPECT_EQ(fx.getMode(), 2);
    at(fx, 0).mode = 1;  // the mode is not asked again
    EXPECT_EQ(fx.getMode(), 2);
    // Even a stereo effect starts with a channel count of 1; the mode does not raise it.
    EXPECT_EQ(fx.getChannelCount(), 1);
    EXPECT_EQ(fx.getInstanceCount(), 1);
    EXPECT_FALSE(at(fx, 0).isEnabled());
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
}

TEST_F(WrapperTest, MonoEffectGainsAndLosesItsSecondInstance) {
    MultiChannelFx fx("rec", registry);
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    // The wrapper answers 2 although its effect reports 1; getMode() is the call that tells the
    // two modes apart.
    EXPECT_EQ(mode, 2);
    fx.setParameter(0, 0.25f);
    fx.setParameter(3, 0.75f);
    fx.setTempo(133.0f);
    fx.setEnabled(true);
    // Drops the first instance's events, so the list below holds only what adding the second one
    // causes.
    events.clear();

    fx.setChannelCount(2);
    ASSERT_EQ(fx.getInstanceCount(), 2);
    RecordingFx& second = at(fx, 1);
    // The new instance takes over the current values: 0.25 and 0.75 were set before it existed,
    // and the untouched slots stay 0.
    EXPECT_EQ(second.values, (std::array<float, 4>{0.25f, 0.0f, 0.0f, 0.75f}));
    EXPECT_EQ(second.getTempo(), 133.0f);
    EXPECT_TRUE(second.isEnabled());
    // Tempo comes before enabling, so the instance already has its tempo when it is switched on.
    EXPECT_EQ(events, (std::vector<std::string>{"tempoChanged 1", "enable 1"}));

    // `second` must not be used after this call, since its instance has left the wrapper.
    fx.setChannelCount(1);
    EXPECT_EQ(fx.getInstanceCount(), 1);
    EXPECT_EQ(fx.getInstance(1), nullptr);
    fx.setParameter(1, 0.5f);
    EXPECT_EQ(fx.getParameterOnChannel(1, 0), 0.5f);
    // Channel 1 has no instance now, so the answer is 0 rather than instance 0's 0.5.
    EXPECT_EQ(fx.getParameterOnChannel(1, 1), 0.0f);
}

// The request is held to 1..2: 64 becomes 2 and -7 becomes 1. In mode 1 there are as many
// instances as channels; in mode 2 one instance serves either count.
TEST_F(WrapperTest, ChannelCountIsLimitedToTwo) {
    struct Row { int32_t mode; int32_t request; int32_t count; int32_t instances; };
    for (const Row r : {Row{1, 3, 2, 2}, Row{1, 64, 2, 2}, Row{1, 0, 1, 1}, Row{1, -7, 1, 1}, Row{2, 2, 2, 1},
                        Row{2, 5, 2, 1}, Row{2, 1, 1, 1}, Row{2, 0, 1, 1}}) {
        RecordingFx::modeToReport = r.mode;
        MultiChannelFx fx("rec", registry);
        fx.setChannelCount(r.request);
        EXPECT_EQ(fx.getChannelCount(), r.count) << r.mode << " " << r.request;
        EXPECT_EQ(fx.getInstanceCount(), r.instances) << r.mode << " " << r.request;
    }
}

TEST_F(WrapperTest, ForwardsToEveryInstanceAndReadsInstanceZero) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    events.clear();

    fx.setSampleRate(48000.0f);
    // Two passes: the rate is set on both instances before either is told of the change, so no
    // instance reacts while another still has the old rate.
    EXPECT_EQ(events, (std::vector<std::string>{"setRate 0", "setRate 1", "rateChanged 0", "rateChanged 1"}));
    events.clear();
    fx.refresh();
    fx.sampleRateChanged();
    fx.setEnabled(false);
    fx.tempoChanged();
    fx.setTempo(90.0f);
    // The two tempo calls together leave a single pair of tempoChanged events.
    EXPECT_EQ(events, (std::vector<std::string>{"refresh 0", "refresh 1", "rateChanged 0", "rateChanged 1",
                                                "disable 0", "disable 1", "tempoChanged 0", "tempoChanged 1"}));
    // The shared rate belongs to no object and would outlast this test. The checks above are
    // EXPECTs, so a failed one still reaches this line.
    LibCommon::setSharedSampleRate(44100.0f);

    fx.setParameter(2, 0.5f);
    EXPECT_EQ(at(fx, 0).values[2], 0.5f);
    EXPECT_EQ(at(fx, 1).values[2], 0.5f);
    fx.setParameterOnChannel(2, 0.9f, 1);
    // Channel 1 now holds 0.9, yet the plain getter still gives 0.5 because it reads instance 0.
    EXPECT_EQ(fx.getParameter(2), 0.5f);
    // RecordingFx does not override the text, so this is the inherited form, here ten times the
    // value: 0.5 gives "5.0" and 0.9 gives "9.0".
    EXPECT_EQ(fx.getParameterText(2), L"5.0");
    EXPECT_EQ(fx.getParameterTextOnChannel(2, 1), L"9.0");
    EXPECT_EQ(fx.getNumParameters(), 4);
    EXPECT_EQ(fx.getParameterName(1), L"1");
    at(fx, 1).setTempo(70.0f);
    EXPECT_EQ(fx.getTempo(), 90.0f);
}

// Each mono instance gets a one-channel record whose arrays start at the caller's own entry for
// that channel, so no samples are copied.
TEST_F(WrapperTest, MonoRecordsAreSlicedPerChannel) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    std::vector<float> a(8, 1.0f), b(8, 2.0f), oa(8), ob(8), xa(8), xb(8);
    float* ins[] = {a.data(), b.data()};
    float* outs[] = {oa.data(), ob.data()};
    float* third[] = {xa.data(), xb.data()};
    fx.processBlock(FxBlock{2, 8, ins, outs, third});
    for (int32_t ch = 0; ch < 2; ++ch) {
        const FxBlock& seen = at(fx, ch).last;
        EXPECT_EQ(seen.channels, 1);
        EXPECT_EQ(seen.frames, 8);
        EXPECT_EQ(seen.inputs, &ins[ch]);
        EXPECT_EQ(seen.outputs, &outs[ch]);
        EXPECT_EQ(seen.aux, &third[ch]);
    }
    EXPECT_EQ(oa[0], 9.0f);
    // 2 + 8 frames = 10, without the extra 0.5 for a second channel: instance 1 sees its slice as
    // channel 0.
    EXPECT_EQ(ob[0], 10.0f);

    // A null third array: the inputs stand in.
    fx.processBlock(FxBlock{2, 8, ins, outs, nullptr});
    EXPECT_EQ(at(fx, 1).last.aux, &ins[1]);
}

TEST_F(WrapperTest, StereoRecordPassesUnchanged) {
    RecordingFx::modeToReport = 2;
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    std::vector<float> a(8, 1.0f), b(8, 2.0f), oa(8), ob(8);
    float* ins[] = {a.data(), b.data()};
    float* outs[] = {oa.data(), ob.data()};
    float* third[] = {b.data(), a.data()};
    fx.processBlock(FxBlock{2, 8, ins, outs, third});
    const FxBlock& seen = at(fx, 0).last;
    EXPECT_EQ(seen.channels, 2);
    EXPECT_EQ(seen.inputs, ins);
    EXPECT_EQ(seen.outputs, outs);
    EXPECT_EQ(seen.aux, third);
    // 2 + 8 + 0.5: one instance handles both channels, so the right one is its channel 1.
    EXPECT_EQ(ob[7], 10.5f);
}

TEST_F(WrapperTest, ChannelsWithoutAnInstancePassThrough) {
    std::vector<float> a(16, 1.0f), b(16, 2.0f), oa(16, -1.0f), ob(16, -1.0f);
    float* ins[] = {a.data(), b.data()};
    float* outs[] = {oa.data(), ob.data()};

    MultiChannelFx single("rec", registry);  // one instance, two channels handed
    single.processBlock(FxBlock{2, 16, ins, outs, ins});
    // Channel 0 is processed, 1 + 16 frames = 17, while channel 1 has no instance and gets a copy
    // of its input.
    EXPECT_EQ(oa[5], 17.0f);
    EXPECT_EQ(ob, b);

    // The second instance cannot be made: the first keeps working.
    MultiChannelFx once("once", registry);
    once.setChannelCount(2);
    EXPECT_EQ(once.getInstanceCount(), 1);
    // The channel count keeps the requested 2 although only one instance exists, so it must not be
    // used to index instances.
    EXPECT_EQ(once.getChannelCount(), 2);
    // The previous call left ob equal to b; without refilling, the check below would pass even if
    // nothing were written.
    std::fill(ob.begin(), ob.end(), -1.0f);
    once.processBlock(FxBlock{2, 16, ins, outs, ins});
    EXPECT_EQ(ob, b);

    // A mode other than 1 or 2 processes nothing and passes its input.
    RecordingFx::modeToReport = 7;
    MultiChannelFx odd("rec", registry);
    std::fill(oa.begin(), oa.end(), -1.0f);
    odd.processBlock(FxBlock{2, 16, ins, outs, ins});
    EXPECT_EQ(oa, a);
    EXPECT_TRUE(at(odd, 0).frames.empty());
}

TEST_F(WrapperTest, LongRecordsRunInChunks) {
    // The lengths below, 5000 = 4096 + 904, depend on this limit.
    EXPECT_EQ(kMaxFxFrames, 4096);
    for (int32_t mode : {1, 2}) {
        RecordingFx::modeToReport = mode;
        // The effect adds its frame count to each sample, so the two wrappers agree only if the
        // long record is split after sample 4096: the first part gains 4096, the rest 904. One
        // undivided call would add 5000 throughout.
        MultiChannelFx whole("rec", registry), parts("rec", registry);
        whole.setChannelCount(2);
        parts.setChannelCount(2);
        const std::vector<float> left = zorv::test::noise(5000, 1), right = zorv::test::noise(5000, 2);
        std::vector<float> l1 = left, r1 = right, ol1(5000), or1(5000), l2 = left, r2 = right, ol2(5000), or2(5000);
        float* in1[] = {l1.data(), r1.data()};
        float* out1[] = {ol1.data(), or1.data()};
        whole.processBlock(FxBlock{2, 5000, in1, out1, in1});
        float* in2[] = {l2.data(), r2.data()};
        float* out2[] = {ol2.data(), or2.data()};
        parts.processBlock(FxBlock{2, 4096, in2, out2, in2});
        float* in3[] = {l2.data() + 4096, r2.data() + 4096};
        float* out3[] = {ol2.data() + 4096, or2.data() + 4096};
        parts.processBlock(FxBlock{2, 904, in3, out3, in3});
        EXPECT_EQ(ol1, ol2) << mode;
        EXPECT_EQ(or1, or2) << mode;
        EXPECT_EQ(at(whole, 0).frames, (std::vector<int32_t>{4096, 904})) << mode;
    }
}

TEST_F(WrapperTest, EmptyRecordsCallNothing) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    std::vector<float> a(4), o(4, -1.0f);
    float* ins[] = {a.data(), a.data()};
    float* outs[] = {o.data(), o.data()};
    for (const FxBlock& block : {FxBlock{2, 0, ins, outs, ins}, FxBlock{2, -1, ins, outs, ins},
                                 FxBlock{0, 4, ins, outs, ins}, FxBlock{-2, 4, ins, outs, ins},
                                 FxBlock{2, 4, nullptr, outs, ins}, FxBlock{2, 4, ins, nullptr, ins}})
        fx.processBlock(block);
    EXPECT_TRUE(at(fx, 0).frames.empty());
    EXPECT_TRUE(at(fx, 1).frames.empty());
    // Output stays untouched too: a record with no frames, no channels or a null input or output
    // array is not even passed through.
    EXPECT_EQ(o, std::vector<float>(4, -1.0f));
}

TEST_F(WrapperTest, ProcessingAllocatesNothing) {
    MultiChannelFx fx("once", registry);  // a single instance; the record asks for two channels
    std::vector<float> a(9000), o(9000);
    float* ins[] = {a.data(), a.data()};
    float* outs[] = {o.data(), o.data()};
    // 9000 frames run as 4096, 4096 and 808, so the effect logs three entries; reserving first
    // keeps that logging from allocating.
    at(fx, 0).frames.reserve(16);
    // Declared last, so the set-up lies before its scope and it ends before the vectors are freed.
    AllocationGuard guard;
    fx.processBlock(FxBlock{2, 9000, ins, outs, nullptr});
}

TEST_F(WrapperTest, MeterReadOutsFollowEachOther) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    // The sum over both instances, 4 + 4. Instance 1's value starts at byte 4.
    EXPECT_EQ(fx.getMeterKind(3), 8);
    EXPECT_EQ(fx.getMeterKind(0), 0);
    std::array<uint8_t, 12> bytes;
    bytes.fill(0xEE);
    ASSERT_TRUE(fx.getMeterValue(3, bytes.data(), 8));
    int32_t tags[2];
    std::memcpy(tags, bytes.data(), 8);
    EXPECT_EQ(tags[0], 100);
    EXPECT_EQ(tags[1], 101);
    EXPECT_EQ(bytes[8], 0xEE);

    // Less room than the sum: false, and nothing written past the caller's size.
    for (int32_t size : {7, 4, 3, 0}) {
        bytes.fill(0xEE);
        EXPECT_FALSE(fx.getMeterValue(3, bytes.data(), size)) << size;
        // Checks only from `size` on; bytes before it may already hold a first instance's value,
        // as with size 7, where 4 bytes fit but the next 4 do not.
        for (size_t i = static_cast<size_t>(size); i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], 0xEE) << size << " " << i;
    }
    EXPECT_FALSE(fx.getMeterValue(3, nullptr, 8));
    EXPECT_FALSE(fx.getMeterValue(0, bytes.data(), 8));  // a kind not offered

    EXPECT_EQ(fx.getIRLength(1), 16);
    std::array<uint8_t, 20> ir;
    ir.fill(0xEE);
    ASSERT_TRUE(fx.copyIR(1, ir.data(), 16));
    EXPECT_EQ(ir[0], 0x10);
    EXPECT_EQ(ir[8], 0x11);
    EXPECT_EQ(ir[16], 0xEE);
    ir.fill(0xEE);
    EXPECT_FALSE(fx.copyIR(1, ir.data(), 15));
    EXPECT_EQ(ir[15], 0xEE);
    EXPECT_FALSE(fx.copyIR(1, nullptr, 16));
}

// Unlike the read-outs, which are laid end to end, an incoming block is not divided: both
// instances get the same pointer and the full 16 bytes.
TEST_F(WrapperTest, EveryInstanceGetsTheWholeDataBlock) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    const std::array<uint8_t, 16> block{};
    EXPECT_TRUE(fx.setIR(2, block.data(), 16));
    for (int32_t ch = 0; ch < 2; ++ch) {
        ASSERT_EQ(at(fx, ch).irSeen.size(), 1u);
        EXPECT_EQ(at(fx, ch).irSeen[0].source, block.data());
        EXPECT_EQ(at(fx, ch).irSeen[0].size, 16);
        EXPECT_EQ(at(fx, ch).irSeen[0].kind, 2);
    }
    // Instance 0 refuses, which makes the combined answer false but must not stop the loop before
    // instance 1.
    at(fx, 0).irAnswer = false;
    EXPECT_FALSE(fx.setIR(2, block.data(), 16));
    EXPECT_EQ(at(fx, 1).irSeen.size(), 2u);  // every instance still receives it

    EXPECT_FALSE(fx.setIR(2, nullptr, 16));
    EXPECT_FALSE(fx.setIR(2, block.data(), 0));
    EXPECT_FALSE(fx.setIR(2, block.data(), -4));
    // Instance 0 still refuses, so the false answers alone would not show that the wrapper stopped
    // these calls; the counts staying at 2 do.
    EXPECT_EQ(at(fx, 0).irSeen.size(), 2u);
    EXPECT_EQ(at(fx, 1).irSeen.size(), 2u);
}

TEST_F(WrapperTest, PerChannelOperationsReachOnlyTheirInstance) {
    MultiChannelFx fx("rec", registry);
    fx.setChannelCount(2);
    fx.setParameterOnChannel(1, 0.3f, 1);
    EXPECT_EQ(at(fx, 0).values[1], 0.0f);
    EXPECT_EQ(fx.getParameterOnChannel(1, 1), 0.3f);
    // One instance's 4 bytes, not the sum of 8 that getMeterKind() gives.
    EXPECT_EQ(fx.getMeterKindOnChannel(3, 1), 4);
    EXPECT_EQ(fx.getIRLengthOnChannel(1, 0), 8);
    std::array<uint8_t, 8> bytes{};
    ASSERT_TRUE(fx.getMeterValueOnChannel(3, bytes.data(), 4, 1));
    int32_t tag = 0;
    std::memcpy(&tag, bytes.data(), 4);
    EXPECT_EQ(tag, 101);
    ASSERT_TRUE(fx.copyIROnChannel(1, bytes.data(), 8, 0));
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_TRUE(fx.setIROnChannel(0, bytes.data(), 8, 1));
    EXPECT_TRUE(at(fx, 0).irSeen.empty());
    EXPECT_EQ(at(fx, 1).irSeen.size(), 1u);

    // A channel that names no instance: nothing happens, and the answers are empty.
    for (int32_t channel : {-1, 2, 99}) {
        fx.setParameterOnChannel(0, 0.9f, channel);
        EXPECT_EQ(fx.getParameterOnChannel(0, channel), 0.0f);
        EXPECT_EQ(fx.getParameterTextOnChannel(0, channel), L"");
        // Eight bytes are enough for one instance, so it is the channel that makes this fail.
        EXPECT_FALSE(fx.getMeterValueOnChannel(3, bytes.data(), 8, channel));
        EXPECT_EQ(fx.getMeterKindOnChannel(3, channel), 0);
        EXPECT_FALSE(fx.copyIROnChannel(1, bytes.data(), 8, channel));
        EXPECT_EQ(fx.getIRLengthOnChannel(1, channel), 0);
        EXPECT_FALSE(fx.setIROnChannel(0, bytes.data(), 8, channel));
    }
    // An invalid channel does not fall back to instance 0: the 0.9 reached neither instance.
    EXPECT_EQ(at(fx, 0).values[0], 0.0f);
    EXPECT_EQ(at(fx, 1).values[0], 0.0f);
    EXPECT_EQ(at(fx, 1).irSeen.size(), 1u);
}

// The global registry's wrapper over the pass-through.
TEST(MultiChannelFx, PassThroughFromTheRegistry) {
    MultiChannelFx fx("zorv.predistortion");
    EXPECT_EQ(fx.getMode(), 1);
    fx.setChannelCount(2);
    EXPECT_EQ(fx.getInstanceCount(), 2);
    EXPECT_THROW(MultiChannelFx("zorv.Predistortion"), std::invalid_argument);
}
