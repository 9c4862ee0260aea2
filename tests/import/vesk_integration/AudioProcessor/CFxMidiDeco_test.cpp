/*
 * Exercises a decorator that wraps an effect node and adds controller and automation maps to it. A
 * call on the decorator arrives at RecordingNode, which logs the outermost operation and then runs
 * CFx or gives a fixed answer; the tests compare that log with the expected text. The maps belong
 * to the decorator: a controller number or a slot is looked up to find a parameter, which then
 * becomes setParameterLocked on the node, or a switch on or off for parameter 32. Set-up calls are
 * logged too, so the log has to be cleared before the step under test.
 */
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "tests/import/vesk_integration/AudioProcessor/FxTestDoubles.h"
#include "tests/support/TempInstallFolder.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using zorv::test::FakeFx;
using zorv::test::FxCall;
using zorv::test::RecordingObserver;
using zorv::test::TempInstallFolder;

namespace {

// The decorator's catalogue look-ups read a temporary install folder.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

using Names = std::vector<std::string>;

// A node that records each operation it is asked from outside, with its
// arguments (not the calls the base makes on itself), then does what CFx does.
class RecordingNode : public CFx {
public:
    // The node has no effect behind it, and an empty CFx reports 0 parameters, channel mode 1 and
    // meter kind 0. The fixed answers below (40, 2 and 12) differ from those, so they show that an
    // answer really came through the decorator.
    explicit RecordingNode(IFxDescriptor* descriptor) : CFx(descriptor, nullptr) {}

    // Mutable because const queries such as isActive and getName are logged as well.
    mutable Names calls;

    // The Entry lives until the function returns. Virtual calls that CFx::activate makes back into
    // this object therefore find the depth above zero and stay out of the log. The other overrides
    // depend on the same scope.
    void activate() override { Entry e(this, "activate"); CFx::activate(); }
    void deactivate() override { Entry e(this, "deactivate"); CFx::deactivate(); }
    bool isActive() const override { Entry e(this, "isActive"); return CFx::isActive(); }
    bool process(AudioBuffers& b) override {
        Entry e(this, "process(" + std::to_string(b.channelCount) + ")");
        return CFx::process(b);
    }
    // Answers true, the opposite of what the decorator must say, so a forwarded question would
    // show in the answer as well as in the log.
    bool isSplitter() const override { Entry e(this, "isSplitter"); return true; }
    bool isMixer() const override { Entry e(this, "isMixer"); return true; }
    std::string getName() const override { Entry e(this, "getName"); return CFx::getName(); }
    bool matches(const AudioProcessor* node) const override { Entry e(this, "matches"); return CFx::matches(node); }
    void audioFormatChanged(const AudioFormat& f) override {
        Entry e(this, "audioFormatChanged(" + std::to_string(f.sampleRate) + "," + std::to_string(f.channelCount) + ")");
        CFx::audioFormatChanged(f);
    }
    IFxDescriptor* getDescriptor() const override { Entry e(this, "getDescriptor"); return CFx::getDescriptor(); }
    void refresh() override { Entry e(this, "refresh"); }
    void activateAndNotify(int32_t n) override {
        Entry e(this, "activateAndNotify(" + std::to_string(n) + ")");
        CFx::activateAndNotify(n);
    }
    void setSampleRate(double rate) override {
        Entry e(this, "setSampleRate(" + std::to_string(static_cast<int>(rate)) + ")");
        CFx::setSampleRate(rate);
    }
    int32_t getChannelMode() const override { Entry e(this, "getChannelMode"); return 2; }
    void setChannelMode(int32_t n) override { Entry e(this, "setChannelMode(" + std::to_string(n) + ")"); }
    std::wstring getId() const override { Entry e(this, "getId"); return CFx::getId(); }
    int32_t getNumParameters() const override { Entry e(this, "getNumParameters"); return 40; }
    std::wstring getParameterName(int32_t i) override {
        Entry e(this, "getParameterName(" + std::to_string(i) + ")");
        return L"name";
    }
    float getParameterValue(int32_t i) override {
        Entry e(this, "getParameterValue(" + std::to_string(i) + ")");
        return 0.25f;
    }
    std::wstring getParameterText(int32_t i) override {
        Entry e(this, "getParameterText(" + std::to_string(i) + ")");
        return L"text";
    }
    int32_t getMeterKind(int32_t k) override { Entry e(this, "getMeterKind(" + std::to_string(k) + ")"); return 12; }
    bool getMeterValue(int32_t k, uint8_t*, int32_t size) override {
        Entry e(this, "getMeterValue(" + std::to_string(k) + "," + std::to_string(size) + ")");
        return true;
    }
    void setParameterLocked(int32_t i, float v) override {
        char text[64];
        // Six decimals give the value a fixed spelling that the expectations can compare as text:
        // 64 / 127 becomes 0.503937.
        std::snprintf(text, sizeof text, "setParameterLocked(%d,%.6f)", i, static_cast<double>(v));
        Entry e(this, text);
        CFx::setParameterLocked(i, v);
    }
    void processBlockLocked(const FxBlock& b) override {
        Entry e(this, "processBlockLocked(" + std::to_string(b.frames) + ")");
    }
    void addObserver(IFxObserver* o) override { Entry e(this, "addObserver"); CFx::addObserver(o); }
    void removeObserver(IFxObserver* o) override { Entry e(this, "removeObserver"); CFx::removeObserver(o); }

private:
    // Records only the outermost operation.
    struct Entry {
        // The depth rises for nested operations too, even though they are not logged, because the
        // destructor lowers it every time. An outer call enters at 0 and is logged; one made
        // inside it enters at 1 and is not.
        Entry(const RecordingNode* node, std::string what) : node_(node) {
            if (node_->depth_++ == 0)
                node_->calls.push_back(std::move(what));
        }
        ~Entry() { --node_->depth_; }
        const RecordingNode* node_;
    };
    mutable int depth_ = 0;
};

struct Decorated {
    // Members are built in declaration order: descriptor, node, decorator. The node keeps the
    // descriptor's address, so the descriptor has to be declared first, which also means it is
    // destroyed last. The final clear drops anything logged while wrapping.
    Decorated() : node(std::make_shared<RecordingNode>(&descriptor)), deco(node, false) { node->calls.clear(); }
    FxDescriptor descriptor{L"Rec"};
    std::shared_ptr<RecordingNode> node;
    CFxMidiDeco deco;
};

}  // namespace

TEST(CFxMidiDeco, ForwardsEveryNodeOperationOnceWithItsArguments) {
    Decorated d;
    CFxMidiDeco& deco = d.deco;
    FloatBuffer in, out;
    in.resize(8);
    out.resize(8);
    AudioBuffers buffers{1, &in, &out, &in};
    float* pointers[1] = {in.data()};
    // One array can serve as input, output and third buffer because the recording override reads
    // the frame count and never touches the samples.
    const FxBlock block{1, 8, pointers, pointers, pointers};
    uint8_t meter[4];
    RecordingObserver observer;

    struct Case {
        std::function<void()> call;
        std::string recorded;
    };
    // The cases share one decorator and run in order: isActive expects false because deactivate
    // came before it, and removeObserver takes back what addObserver attached. Both ways of
    // activating arrive as activateAndNotify(0), so the 9 is not handed on. setAudioFormat is not
    // overridden in the recording node, which is why the hook audioFormatChanged is the outermost
    // entry for it.
    const Case cases[] = {
        {[&] { deco.activate(); }, "activateAndNotify(0)"},
        {[&] { deco.activateAndNotify(9); }, "activateAndNotify(0)"},
        {[&] { deco.deactivate(); }, "deactivate"},
        {[&] { EXPECT_FALSE(deco.isActive()); }, "isActive"},
        {[&] { EXPECT_TRUE(deco.process(buffers)); }, "process(1)"},
        {[&] { EXPECT_EQ(deco.getName(), "Rec"); }, "getName"},
        {[&] { deco.setAudioFormat({48000, 0, 2, 120.0}); }, "audioFormatChanged(48000,2)"},
        {[&] { EXPECT_EQ(deco.getDescriptor(), &d.descriptor); }, "getDescriptor"},
        {[&] { deco.refresh(); }, "refresh"},
        {[&] { deco.setSampleRate(96000.0); }, "setSampleRate(96000)"},
        {[&] { EXPECT_EQ(deco.getChannelMode(), 2); }, "getChannelMode"},
        {[&] { deco.setChannelMode(1); }, "setChannelMode(1)"},
        {[&] { EXPECT_EQ(deco.getId(), L"Rec"); }, "getId"},
        {[&] { EXPECT_EQ(deco.getNumParameters(), 40); }, "getNumParameters"},
        {[&] { EXPECT_EQ(deco.getParameterName(3), L"name"); }, "getParameterName(3)"},
        {[&] { EXPECT_EQ(deco.getParameterValue(4), 0.25f); }, "getParameterValue(4)"},
        {[&] { EXPECT_EQ(deco.getParameterText(5), L"text"); }, "getParameterText(5)"},
        {[&] { EXPECT_EQ(deco.getMeterKind(6), 12); }, "getMeterKind(6)"},
        {[&] { EXPECT_TRUE(deco.getMeterValue(7, meter, 4)); }, "getMeterValue(7,4)"},
        {[&] { deco.setParameterLocked(2, 0.5f); }, "setParameterLocked(2,0.500000)"},
        {[&] { deco.processBlockLocked(block); }, "processBlockLocked(8)"},
        {[&] { deco.addObserver(&observer); }, "addObserver"},
        {[&] { deco.removeObserver(&observer); }, "removeObserver"},
    };
    for (const Case& c : cases) {
        d.node->calls.clear();
        c.call();
        // The whole log is compared, so a call forwarded twice or an extra query on the way fails
        // just as a missing one does.
        EXPECT_EQ(d.node->calls, Names{c.recorded});
    }

    // Not forwarded: the decorator is never a splitter or mixer itself.
    d.node->calls.clear();
    EXPECT_FALSE(deco.isSplitter());
    EXPECT_FALSE(deco.isMixer());
    EXPECT_TRUE(d.node->calls.empty());

    // The decorated node's own record follows the format.
    deco.setAudioFormat({44100, 256, 1, 90.0});
    EXPECT_EQ(d.node->getAudioFormat(), (AudioFormat{44100, 256, 1, 90.0}));
}

TEST(CFxMidiDeco, ObserversAttachToTheDecoratedNodeAndHearIt) {
    Decorated d;
    RecordingObserver observer;
    d.deco.addObserver(&observer);
    // This change is made on the node directly, while the next one goes through the decorator. The
    // observer hears each once and under the node's name, so the decorator adds no notification of
    // its own.
    d.node->setParameterLocked(1, 0.5f);
    d.deco.activateAndNotify(0);
    EXPECT_EQ(observer.calls, (Names{"parameterChanged(Rec,1)", "stateChanged(Rec)"}));
}

TEST(CFxMidiDeco, MatchesTheNodeAndItsDecoratorsOnly) {
    FxDescriptor descriptor(L"Rec");
    // Both nodes share one descriptor, so matching cannot rest on the descriptor or the id it
    // gives.
    auto a = std::make_shared<RecordingNode>(&descriptor);
    auto b = std::make_shared<RecordingNode>(&descriptor);
    CFxMidiDeco first(a, false), second(a, false), other(b, false);
    qz::audioprocessor::SerialAudioProcessorGroup group;
    // Two different decorators match because they wrap the same node; first and other do not, as
    // they wrap a and b.
    EXPECT_TRUE(first.matches(&second));
    EXPECT_TRUE(first.matches(a.get()));
    EXPECT_TRUE(first.matches(&first));
    EXPECT_FALSE(first.matches(&other));
    EXPECT_FALSE(first.matches(b.get()));
    EXPECT_FALSE(first.matches(&group));
    EXPECT_FALSE(first.matches(nullptr));
    EXPECT_TRUE(first.isDecorating(a));
    EXPECT_FALSE(first.isDecorating(b));
    EXPECT_FALSE(first.isDecorating(nullptr));
    EXPECT_EQ(first.getDecorated(), a);
}

TEST(CFxMidiDeco, WrappingChangesNeitherTheStateNorTheEffect) {
    for (const bool active : {false, true}) {
        FxDescriptor descriptor(L"Fake");
        auto owned = std::make_unique<FakeFx>();
        // Taken before the move, since owned is empty afterwards. The node owns the effect from
        // then on, so this pointer is valid only while the node lives.
        FakeFx* fx = owned.get();
        auto node = std::make_shared<CFx>(&descriptor, std::move(owned));
        if (active)
            node->activateAndNotify(0);
        // Building and activating the node have already called the effect; clearing here leaves
        // only what the wrapping itself would cause.
        fx->calls.clear();
        CFxMidiDeco deco(node, false);
        EXPECT_EQ(node->isActive(), active);
        EXPECT_EQ(deco.isActive(), active);
        EXPECT_TRUE(fx->calls.empty()) << active;
    }
    // The typed null arguments choose the constructor: one the shared form, the other the plain
    // pointer form. Both must refuse a missing node.
    EXPECT_THROW(CFxMidiDeco(std::shared_ptr<CFx>(), false), std::invalid_argument);
    EXPECT_THROW(CFxMidiDeco(static_cast<CFx*>(nullptr), true), std::invalid_argument);
}

TEST(CFxMidiDeco, TheAmpFlagComesFromTheCatalogueUnlessGiven) {
    FxDescriptor descriptor(L"Dummy");
    auto node = std::make_shared<CFx>(&descriptor, nullptr);

    // The order is write, reset, then build a decorator, and the second round repeats it for the
    // new content. The catalogue key has to equal the descriptor's name. An explicit flag wins in
    // both directions: false against Amp here, true against Pedal below.
    TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"StoreCategory": "Amp"}, "Zed": {"StoreCategory": "Pedal"}})");
    zorv::resetCatalogueAmpIds();
    EXPECT_TRUE(CFxMidiDeco(node).isAmp());
    EXPECT_FALSE(CFxMidiDeco(node, false).isAmp());

    TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"StoreCategory": "Pedal"}})");
    zorv::resetCatalogueAmpIds();
    EXPECT_FALSE(CFxMidiDeco(node).isAmp());
    EXPECT_TRUE(CFxMidiDeco(node, true).isAmp());

    // The plain-pointer form takes the flag and shares the node from then on.
    auto* plain = new CFx(&descriptor, nullptr);
    // The node comes from new and is not deleted in the test; getDecorated then hands out a shared
    // pointer to that same object.
    CFxMidiDeco shared(plain, true);
    EXPECT_TRUE(shared.isAmp());
    EXPECT_EQ(shared.getDecorated().get(), plain);

    EXPECT_EQ(shared.getText(), "");
    shared.setText("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(shared.getText(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
}

TEST(CFxMidiDeco, AFreshDecoratorKnowsNoControllerAndNoSlot) {
    Decorated d;
    // Both loops run one step past each end of the range, slots -1 and 20 here and numbers -1 and
    // 128 below. A bad index and an empty entry give the same answer, -1.
    for (int slot = -1; slot <= 20; ++slot)
        EXPECT_EQ(d.deco.getAutomationSlot(slot), -1) << slot;
    for (int n = -1; n <= 128; ++n) {
        EXPECT_EQ(d.deco.getParameterForCc(n), -1) << n;
        EXPECT_TRUE(d.deco.getParametersForCc(n).empty()) << n;
        EXPECT_EQ(d.deco.getCcForParameter(n), -1) << n;
        EXPECT_EQ(d.deco.findAutomationSlot(n), -1) << n;
        EXPECT_EQ(d.deco.removeCcMapping(n), -1) << n;
    }
    EXPECT_EQ(d.deco.getNumParameters(), 40);
    // Parameter 32 has an answer although nothing was learned, so this mapping does not come from
    // the controller map.
    EXPECT_EQ(d.deco.mapParameterIndex(32), 1);
    EXPECT_EQ(d.deco.mapParameterIndex(0), -1);
    EXPECT_EQ(d.deco.mapParameterIndex(-1), -1);
}

TEST(CFxMidiDeco, AutomationSlotsHoldParametersInZeroToNineteen) {
    Decorated d;
    ICFxMidi& midi = d.deco;
    // Slots outside 0 to 19 are ignored: nothing is thrown, and the value does not end up in a
    // valid slot, as the loop below confirms.
    midi.setAutomationSlot(20, 5);
    midi.setAutomationSlot(-1, 5);
    midi.clearAutomationSlot(20);
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_EQ(midi.getAutomationSlot(slot), -1);

    midi.setAutomationSlot(4, 7);
    midi.setAutomationSlot(2, 7);
    midi.setAutomationSlot(19, 8);
    midi.setAutomationSlot(0, 9);
    EXPECT_EQ(midi.getAutomationSlot(19), 8);
    // Parameter 7 sits in slots 4 and 2. The lowest slot is reported although 4 was filled first,
    // and clearing by parameter empties both.
    EXPECT_EQ(midi.findAutomationSlot(7), 2);
    midi.clearAutomationForParameter(7);
    EXPECT_EQ(midi.getAutomationSlot(2), -1);
    EXPECT_EQ(midi.getAutomationSlot(4), -1);
    EXPECT_EQ(midi.findAutomationSlot(7), -1);
    midi.clearAutomationSlot(0);
    EXPECT_EQ(midi.getAutomationSlot(0), -1);
    EXPECT_EQ(midi.getAutomationSlot(19), 8);
}

TEST(CFxMidiDeco, TheControllerMapHoldsOneControllerPerParameter) {
    Decorated d;
    ICFxMidi& midi = d.deco;
    // Parameter 3 is added before 1, yet the list comes back as {1, 3}: the order is by parameter,
    // and the single-parameter query gives the lowest.
    midi.setCcMapping(7, 3);
    midi.setCcMapping(7, 1);
    EXPECT_EQ(midi.getParametersForCc(7), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(midi.getParameterForCc(7), 1);
    EXPECT_EQ(midi.getCcForParameter(3), 7);

    // Removing by controller takes away one parameter, the lowest, and returns it. Controller 7
    // still drives parameter 3 afterwards, so a controller with several parameters needs several
    // calls.
    EXPECT_EQ(midi.removeCcMapping(7), 1);
    EXPECT_EQ(midi.getParametersForCc(7), (std::vector<int32_t>{3}));
    EXPECT_EQ(midi.getCcForParameter(1), -1);
    EXPECT_EQ(midi.removeCcMapping(9), -1);

    midi.setCcMapping(8, 3);  // moves parameter 3
    EXPECT_TRUE(midi.getParametersForCc(7).empty());
    EXPECT_EQ(midi.getParameterForCc(8), 3);
    // This one returns how many mappings went away, not a parameter index: 1 the first time, 0
    // once nothing is left.
    EXPECT_EQ(midi.removeParameterMapping(3), 1);
    EXPECT_EQ(midi.removeParameterMapping(3), 0);
}

TEST(CFxMidiDeco, ControllersSetParametersAndToggleOnParameter32) {
    Decorated d;
    d.deco.setCcMapping(7, 3);
    d.deco.setCcMapping(7, 1);
    d.deco.onMidiCc(7, 64);
    EXPECT_EQ(d.node->calls, (Names{"setParameterLocked(1,0.503937)", "setParameterLocked(3,0.503937)"}));
    // For 64, dividing in float and dividing in double then rounding agree, so the expected value
    // does not depend on which is used.
    EXPECT_EQ(64 / 127.0f, static_cast<float>(64 / 127.0));

    // Outside 0..127 the value goes on as value / 127.
    d.node->calls.clear();
    d.deco.onMidiCc(7, 254);
    EXPECT_EQ(d.node->calls, (Names{"setParameterLocked(1,2.000000)", "setParameterLocked(3,2.000000)"}));

    d.node->calls.clear();
    d.deco.onMidiCc(5, 64);  // not learned
    EXPECT_TRUE(d.node->calls.empty());

    d.deco.setCcMapping(80, 32);
    const bool expected[] = {true, false, true, false};
    // The message value plays no part for parameter 32: each message flips the node. Starting
    // inactive, 0 switches it on, 127 off, 127 on again and 0 off.
    const int values[] = {0, 127, 127, 0};
    for (int k = 0; k < 4; ++k) {
        d.deco.onMidiCc(80, values[k]);
        EXPECT_EQ(d.node->isActive(), expected[k]) << k;
    }
}

TEST(CFxMidiDeco, AutomationSwitchesOnParameter32AndSetsAnyOther) {
    struct Case {
        int32_t parameter;  // held by slot 3; -1 leaves it empty
        float value;
        bool activeBefore;
        bool answer;
        bool activeAfter;
        Names recorded;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For parameter 32 the threshold is 0.5 inclusive: 0.5 switches on, 0.49 off, and NaN counts
    // as off. A node that is already active is still told to activate again. Other parameters get
    // the value without a limit (1.7 arrives as 1.7) and leave the active state alone. An empty
    // slot answers false and reaches nothing.
    const Case cases[] = {
        {-1, 0.7f, false, false, false, {}},
        {32, 0.5f, false, true, true, {"activateAndNotify(0)"}},
        {32, 0.49f, true, true, false, {"deactivate"}},
        {32, nan, true, true, false, {"deactivate"}},
        {32, 1.0f, false, true, true, {"activateAndNotify(0)"}},
        {32, 1.0f, true, true, true, {"activateAndNotify(0)"}},
        {5, 0.3f, true, true, true, {"setParameterLocked(5,0.300000)"}},
        {5, 1.7f, false, true, false, {"setParameterLocked(5,1.700000)"}},
    };
    for (const Case& c : cases) {
        Decorated d;
        d.deco.setAutomationSlot(3, c.parameter);
        if (c.activeBefore)
            d.node->activateAndNotify(0);
        // Activating for the set-up is logged as well, so it is dropped before the automation
        // step.
        d.node->calls.clear();
        EXPECT_EQ(d.deco.applyAutomation(3, c.value), c.answer) << c.parameter << " " << c.value;
        // The log is compared before the next line asks isActive, because that question would be
        // logged too.
        EXPECT_EQ(d.node->calls, c.recorded) << c.parameter << " " << c.value;
        EXPECT_EQ(d.node->isActive(), c.activeAfter) << c.parameter << " " << c.value;
    }
    Decorated d;
    EXPECT_FALSE(d.deco.applyAutomation(20, 1.0f));
    EXPECT_FALSE(d.deco.applyAutomation(-1, 1.0f));
}
