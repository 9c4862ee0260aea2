#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/WideText.h"
#include "dsp/framework/fxDummy.h"
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"
#include "tests/import/vesk_integration/SoundFlow/AutomationCalls.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/StandInEffects.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::Block;
using zorv::test::Call;
using zorv::test::LogCapture;
using zorv::test::RegistryScope;
using zorv::test::TempInstallFolder;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

// The stand-in equaliser doubles its input, so a test hears that it ran.
class DoublingEq : public fxDummy {
public:
    void processBlock(const FxBlock& block) override {
        for (int32_t c = 0; c < block.channels; ++c)
            for (int32_t i = 0; i < block.frames; ++i)
                block.outputs[c][i] = 2.0f * block.inputs[c][i];
    }
};

// Without the equaliser's id in the registry a model can still be built; the flag lets a test have
// either kind.
DSPLib::FxRegistry registryWithEq(bool withEq = true) {
    DSPLib::FxRegistry registry = zorv::test::standInRegistry({"Dummy", "zorv.filter"});
    if (withEq)
        registry.add<DoublingEq>(VeskSoundFlowModel::kEqId);
    return registry;
}

// A decorator whose automation table counts its reads.
class CountingDeco : public CFxMidiDeco {
public:
    using CFxMidiDeco::CFxMidiDeco;
    // Counts the lookups a walk makes, so a test can show that an invalid id is refused before a
    // table is read.
    int32_t getAutomationSlot(int32_t slot) const override {
        ++reads;
        return CFxMidiDeco::getAutomationSlot(slot);
    }
    mutable int reads = 0;
};

class SoundFlow : public testing::Test {
protected:
    SoundFlow() {
        // Written before the model is made, because the model takes its categories from the
        // catalogue while it is constructed.
        TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"Category": "Utility"}})");
        flow = std::make_unique<VeskSoundFlowModel>();
    }

    // Each node is really a CountingDeco, which the static_casts further down rely on. It is
    // switched on before it goes into the flow, and the returned pointer does not own it.
    CFxMidiDeco* addEffect(SPIndex position) {
        IFxDescriptor* descriptor = flow->getDescriptorManager().getDescriptor("Dummy");
        auto* node = new CountingDeco(std::shared_ptr<CFx>(descriptor->createFx()), false);
        node->activateAndNotify(0);
        EXPECT_TRUE(flow->insertSlotAt(position, node));
        return node;
    }
    // [A, S(path 0: x; path 1: y), M, B].
    void buildDualPath() {
        // B goes to row 3 only after the splitter, whose insertion also puts a mixer into row 2;
        // the branches at sections 1 and 2 come with the splitter too.
        a = addEffect({0, 0});
        splitter = new Splitter;
        splitter->activateAndNotify(0);
        ASSERT_TRUE(flow->insertSplitterAt(1, splitter));
        b = addEffect({0, 3});
        x = addEffect({1, 0});
        y = addEffect({2, 0});
    }
    VeskSoundFlowModel::AutomationCallback recorder() { return zorv::test::recorderInto(calls); }

    RegistryScope registry{registryWithEq()};
    LogCapture log;
    std::unique_ptr<VeskSoundFlowModel> flow;
    CFxMidiDeco *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr;
    Splitter* splitter = nullptr;
    std::vector<Call> calls;
};

TEST_F(SoundFlow, RunsItsChainThenTheEqualiser) {
    EXPECT_EQ(flow->getName(), "VeskSoundFlowModel");
    const auto& group = flow->getOwnGroup();
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group.at(0), flow->getCFxs());
    EXPECT_EQ(group.at(1), flow->getEq());
    EXPECT_TRUE(group.isActive());
    EXPECT_TRUE(flow->isEqActive());

    flow->setAudioFormat({48000, 0, 2, 120.0});
    Block block(2, 64, 0.25f);
    auto buffers = block.buffers(false);
    ASSERT_TRUE(flow->process(buffers)) << "an empty path still passes through the equaliser";
    EXPECT_FLOAT_EQ(block.left(), 0.5f);
    EXPECT_FLOAT_EQ(block.right(), 0.5f);

    addEffect({0, 0});
    // Filled again so that both runs start from 0.25; 0.5 then means that the added effect passed
    // the signal through and the equaliser doubled it once.
    block.fill(0.25f);
    ASSERT_TRUE(flow->process(buffers));
    EXPECT_FLOAT_EQ(block.left(), 0.5f) << "the pass-through, then the equaliser";
}

TEST_F(SoundFlow, DescribesEveryRegisteredEffectAndReadsTheGearCategories) {
    const std::vector<std::string> ids = DSPLib::makeFxIdList();
    for (const std::string& id : ids) {
        const IFxDescriptor* descriptor = flow->getDescriptorManager().getDescriptor(id);
        ASSERT_NE(descriptor, nullptr) << id;
        EXPECT_EQ(DSPLib::wideToUtf8(descriptor->getId()), id);
    }
    // The category comes from the fixture's catalogue, which files Dummy under Utility. It must
    // point to the very descriptor that the id lookup returns, not to a second one.
    const FxCategory* utility = flow->getDescriptorManager().findCategoryByName("Utility");
    ASSERT_NE(utility, nullptr);
    ASSERT_EQ(utility->getDescriptors().size(), 1u);
    EXPECT_EQ(utility->getDescriptors()[0], flow->getDescriptorManager().getDescriptor("Dummy"));
    // The catalogue names neither an amp nor a pedal, so there is no default for them.
    EXPECT_EQ(flow->getDefaultAmpDescriptor(), nullptr);
    EXPECT_EQ(flow->getDefaultPedalDescriptor(), nullptr);
}

TEST_F(SoundFlow, ABadOrMissingGearFileIsLoggedAndTheEffectsStay) {
    struct Case {
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"", "not found"},
        {"{ not json", "could not be read"},
        {R"({"Dummy": {"Category": ""}})", "empty \"Category\""},
    };
    for (const Case& c : cases) {
        TempInstallFolder::writeGearCatalogue(c.text);
        // Each case needs an empty log and a new model: the file is read while a model is built,
        // and messages from the previous construction could be mistaken for this one's.
        log.clear();
        flow = std::make_unique<VeskSoundFlowModel>();
        EXPECT_TRUE(log.contains(c.logged)) << c.text;
        EXPECT_NE(flow->getDescriptorManager().getDescriptor("Dummy"), nullptr);
        EXPECT_NE(flow->getDescriptorManager().getDescriptor("VESK.EQ4"), nullptr);
    }
}

TEST_F(SoundFlow, EqualiserOperationsActOnTheEqualiserNode) {
    CFx& eq = *flow->getEq();
    EXPECT_EQ(flow->getEqParameterCount(), eq.getNumParameters());
    EXPECT_TRUE(flow->setEqParameter(3, 0.75f));
    EXPECT_FLOAT_EQ(eq.getParameterValue(3), 0.75f);
    EXPECT_FLOAT_EQ(flow->getEqParameter(3), 0.75f);
    // Valid indices run from 0 to count - 1, so both neighbours of that range are refused.
    EXPECT_FALSE(flow->setEqParameter(-1, 0.5f));
    EXPECT_FALSE(flow->setEqParameter(eq.getNumParameters(), 0.5f));
    EXPECT_TRUE(flow->deactivateEq());
    EXPECT_FALSE(eq.isActive());
    EXPECT_FALSE(flow->isEqActive());
    EXPECT_TRUE(flow->activateEq());
    EXPECT_TRUE(eq.isActive());
}

TEST_F(SoundFlow, WithoutTheEqualiserItRunsTheChainAlone) {
    // The model goes first, while the registry it was built from is still in force. noEq is a
    // local and ends before the fixture's members do, which is why flow is reset once more at the
    // end of the test.
    flow.reset();
    RegistryScope noEq(registryWithEq(false));
    log.clear();
    flow = std::make_unique<VeskSoundFlowModel>();
    EXPECT_EQ(log.count("without its equaliser"), 1);
    EXPECT_EQ(flow->getEq(), nullptr);
    EXPECT_EQ(flow->getOwnGroup().size(), 1);
    // Each equaliser call must cope with the missing node and answer false or 0.
    EXPECT_FALSE(flow->activateEq());
    EXPECT_FALSE(flow->deactivateEq());
    EXPECT_FALSE(flow->isEqActive());
    EXPECT_FALSE(flow->setEqParameter(0, 1.0f));
    EXPECT_EQ(flow->getEqParameter(0), 0.0f);
    EXPECT_EQ(flow->getEqParameterCount(), 0);

    flow->setAudioFormat({48000, 0, 2, 120.0});
    addEffect({0, 0});
    Block block(2, 32, 0.25f);
    auto buffers = block.buffers(false);
    ASSERT_TRUE(flow->process(buffers));
    EXPECT_FLOAT_EQ(block.left(), 0.25f);
    flow.reset();  // its wrappers go before the stand-ins do
}

TEST_F(SoundFlow, AnAutomationIdHeldElsewhereIsAConflictBeforeOrAfterTheTarget) {
    buildDualPath();
    a->setAutomationSlot(5, 1);
    EXPECT_FALSE(flow->assignAutomationId(5, 0, 3, 3)) << "held before the target";
    EXPECT_EQ(b->getAutomationSlot(5), -1);

    // The holder moves from A to B, so the conflict now lies behind the target. The walk may
    // assign only after it has seen the rest of the path.
    a->clearAutomationSlot(5);
    b->setAutomationSlot(5, 1);
    EXPECT_FALSE(flow->assignAutomationId(5, 0, 0, 3)) << "held after the target: the walk goes on to it";
    EXPECT_EQ(a->getAutomationSlot(5), -1);
    EXPECT_FALSE(flow->assignAutomationId(5, 0, 3, 3)) << "the target holds it for another parameter";

    b->setAutomationSlot(5, 3);
    EXPECT_TRUE(flow->assignAutomationId(5, 0, 3, 3)) << "already so";
    EXPECT_EQ(b->getAutomationSlot(5), 3);

    // A parameter has at most one id: when x gets 9 for parameter 2, its former 7 is freed.
    x->setAutomationSlot(7, 2);
    EXPECT_TRUE(flow->assignAutomationId(9, 1, 0, 2)) << "a branch effect; its old id for the parameter goes";
    EXPECT_EQ(x->getAutomationSlot(7), -1);
    EXPECT_EQ(x->getAutomationSlot(9), 2);
    EXPECT_FALSE(flow->assignAutomationId(10, 0, 9, 2)) << "nothing at the target";
    EXPECT_FALSE(flow->assignAutomationId(20, 0, 0, 2)) << "ids are 0..19";
    EXPECT_FALSE(flow->assignAutomationId(-1, 0, 0, 2));
}

TEST_F(SoundFlow, AnAutomatedSwitchReportsItsStateThenTheValue) {
    buildDualPath();
    ASSERT_TRUE(flow->assignAutomationId(7, 0, 3, ICFxMidi::onOffParameter));
    bool handled = false;
    flow->setAutomationValue(7, 0.4f, recorder(), handled);
    EXPECT_FALSE(b->isActive());
    EXPECT_TRUE(handled);
    EXPECT_EQ(calls, (std::vector<Call>{{{0, 3}, 32, 0.0f}, {{0, 3}, 32, 0.4f}}));

    calls.clear();
    ASSERT_TRUE(flow->assignAutomationId(3, 2, 0, 1));
    // handled is still true from the switch above, and an ordinary parameter sets it back to
    // false.
    flow->setAutomationValue(3, 0.8f, recorder(), handled);
    EXPECT_FALSE(handled);
    EXPECT_FLOAT_EQ(y->getParameterValue(1), 0.8f);
    EXPECT_EQ(calls, (std::vector<Call>{{{2, 0}, 1, 0.8f}}));

    calls.clear();
    ASSERT_TRUE(flow->assignAutomationId(4, 0, 1, 2));
    flow->setAutomationValue(4, 0.6f, recorder(), handled);
    EXPECT_FLOAT_EQ(splitter->getParameterValue(2), 0.6f);
    EXPECT_EQ(calls, (std::vector<Call>{{{0, 1}, 2, 0.6f}})) << "the splitter reports its own value, once";

    calls.clear();
    flow->setAutomationValue(11, 0.6f, recorder(), handled);
    EXPECT_TRUE(calls.empty()) << "nobody holds 11";
    // 0.5 already counts as on; B had been switched off by the 0.4 above.
    flow->setAutomationValue(7, 0.5f, nullptr, handled);
    EXPECT_TRUE(b->isActive()) << "an empty callback is never called";
}

TEST_F(SoundFlow, AutomationReadsWalkToTheFirstHolder) {
    buildDualPath();
    x->setParameterLocked(2, 0.3f);
    ASSERT_TRUE(flow->assignAutomationId(6, 1, 0, 2));
    ASSERT_TRUE(flow->assignAutomationId(8, 0, 0, ICFxMidi::onOffParameter));
    EXPECT_FLOAT_EQ(flow->getAutomationValue(6), 0.3f);
    EXPECT_EQ(flow->getAutomationValue(8), 1.0f);
    a->deactivate();
    EXPECT_EQ(flow->getAutomationValue(8), 0.0f);
    EXPECT_EQ(flow->getAutomationValue(12), 0.0f) << "held by nobody";
    EXPECT_EQ(flow->getAutomationParameterName(6), "2");
    EXPECT_EQ(flow->getAutomationParameterName(12), "");
    EXPECT_EQ(flow->findAutomationId(1, 0, 2), 6);
    EXPECT_EQ(flow->findAutomationId(1, 0, 3), -1);
    EXPECT_EQ(flow->findAutomationId(0, 9, 2), -1) << "no processor there";
    EXPECT_TRUE(flow->hasAutomationId(6));
    EXPECT_FALSE(flow->hasAutomationId(12));

    // Earlier lookups have counted as well, so the counters go back to 0 before the call being
    // checked.
    for (CFxMidiDeco* node : {a, b, x, y})
        static_cast<CountingDeco*>(node)->reads = 0;
    EXPECT_FALSE(flow->hasAutomationId(-1));
    for (CFxMidiDeco* node : {a, b, x, y})
        EXPECT_EQ(static_cast<CountingDeco*>(node)->reads, 0) << "-1 walks nowhere";

    flow->removeAutomationId(6);
    EXPECT_FALSE(flow->hasAutomationId(6));
    EXPECT_TRUE(flow->hasAutomationId(8));
}

TEST_F(SoundFlow, AControlChangeReachesEveryProcessorOnIt) {
    buildDualPath();
    // One controller may drive several parameters of a processor: A moves parameter 3 to 127 / 127
    // = 1.0 and toggles its switch from on to off. A reports parameter 3 before 32, and the
    // splitter and the mixer follow in walk order.
    a->setCcMapping(20, 3);
    a->setCcMapping(20, ICFxMidi::onOffParameter);
    splitter->setCcMapping(20, 2);
    auto* mixer = dynamic_cast<Mixer*>(flow->getProcessorAt(2));
    ASSERT_NE(mixer, nullptr);
    mixer->setCcMapping(20, 0);
    flow->applyMidiControlChange(20, 127, recorder());
    EXPECT_FLOAT_EQ(a->getParameterValue(3), 1.0f);
    EXPECT_FALSE(a->isActive()) << "the switch toggles";
    EXPECT_FLOAT_EQ(splitter->getParameterValue(2), 1.0f);
    EXPECT_EQ(calls, (std::vector<Call>{{{0, 0}, 3, 1.0f},
                                        {{0, 0}, 32, 0.0f},
                                        {{0, 1}, 2, splitter->getParameterValue(2)},
                                        {{0, 2}, 0, 1.0f}}));
}

}  // namespace
