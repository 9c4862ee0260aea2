/*
 * Drives a whole AudioProcessorManagerImpl with host-sized blocks and checks its samples, getters,
 * log lines and the calls its effects received. The Manager fixture installs a test registry, so
 * its tests measure the manager's own gain, fades and forwarding; the last test installs none and
 * plays real effects. HostBlock carries input and output, with a sentinel in the output that shows
 * whether a sample was written at all. FxRecord collects what reached an effect and is shared by
 * all of them, so the fixture resets it before building a manager.
 */
#include "src/AudioProcessor/AudioProcessorManager/AudioProcessorManagerImpl.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "dsp/framework/LibCommon.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "tests/src/AudioProcessor/AudioProcessorManager/ManagerRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using qz::audioprocessor::AudioProcessor;
using qz::zorv::AudioProcessorManagerImpl;
using zorv::test::FxRecord;
using zorv::test::HostBlock;
using zorv::test::LogCapture;
using zorv::test::RegistryScope;
using zorv::test::TempDocumentsFolder;
using zorv::test::TempInstallFolder;

namespace {

// GoogleTest takes ownership of both environments, so nothing here deletes them. They are
// registered during static initialisation because that must happen before RUN_ALL_TESTS.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

// decibelsToGain(-12): the processed signal always leaves 12 dB lower.
constexpr float kTrim = 0.25118864f;
// NaN fails every ordered comparison, so a plain "value <= 0" check would let it through; the
// refusal tests depend on that.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Manager : public testing::Test {
protected:
    // The members are already built here, so the test registry and the log capture are in place.
    // The catalogue is written and the amp ids are reset before make, so no manager is built on an
    // earlier test's ids. The rate has a fraction on purpose: 48000.7 must read back as 48000,
    // where rounding would give 48001.
    Manager() {
        FxRecord::reset();
        TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"StoreCategory": "Amp"}})");
        zorv::resetCatalogueAmpIds();
        make(48000.7f);
    }
    // Destroys the manager before the amp ids are reset; left to the member destructors, it would
    // go only after this body.
    ~Manager() override {
        manager.reset();
        zorv::resetCatalogueAmpIds();
    }
    // The new manager is complete before the assignment destroys the old one, so both exist for a
    // moment. If the constructor throws, the old one stays.
    void make(float rate) { manager = std::make_unique<AudioProcessorManagerImpl>(rate); }
    // Processes one block and returns what process returned; the output stays in host for the
    // caller to inspect.
    bool run(HostBlock& host) {
        AudioBuffers b = host.buffers();
        return manager->process(b);
    }

    // Declared ahead of manager, so the folder, the registry and the log outlive it whatever way
    // the fixture is torn down.
    TempDocumentsFolder documents;
    RegistryScope registry{zorv::test::managerRegistry()};
    LogCapture log;
    std::unique_ptr<AudioProcessorManagerImpl> manager;
};

TEST_F(Manager, IsBuiltAroundItsFixedChain) {
    EXPECT_EQ(manager->getSampleRate(), 48000);
    EXPECT_EQ(manager->getChannelCount(), 2);
    EXPECT_EQ(manager->getTempo(), 120.0);
    EXPECT_EQ(manager->getHostTempo(), 0.0);
    EXPECT_EQ(LibCommon::sharedSampleRate(), 48000.0f);
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_EQ(manager->getMonoChannel(), 0);

    const auto& chain = manager->getChain();
    ASSERT_EQ(chain.size(), 4);
    EXPECT_TRUE(chain.isActive());
    // The chain only refers to its nodes; owning them as well as the manager would delete them
    // twice.
    EXPECT_FALSE(chain.ownsElements());
    // The getters return interfaces while the chain holds AudioProcessor pointers, so a cast
    // across the hierarchy is needed before the addresses compare. A failed cast gives null and
    // fails the comparison.
    EXPECT_EQ(chain.at(0), dynamic_cast<AudioProcessor*>(manager->getInputLevel()));
    EXPECT_EQ(chain.at(1), dynamic_cast<AudioProcessor*>(manager->getNoiseGate()));
    EXPECT_EQ(chain.at(2), static_cast<AudioProcessor*>(&manager->getVeskSigPathImpl()));
    EXPECT_EQ(chain.at(3), dynamic_cast<AudioProcessor*>(manager->getOutputLevel()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(chain.at(i)->isActive()) << i;
        EXPECT_EQ(chain.at(i)->getAudioFormat(), (AudioFormat{48000, 0, 2, 120.0})) << i;
    }
    EXPECT_EQ(manager->getNoiseGate()->getId(), "zorv.noisegate");
    EXPECT_TRUE(FxRecord::current().enabled) << "the gate's effect is on";
    EXPECT_EQ(manager->getRoomControl()->getId(), "zorv.roomControl");
    EXPECT_EQ(manager->getHumReduction()->getId(), "zorv.humReduction");
    // Room control is not one of the four chain nodes, yet it must still be given the rate.
    EXPECT_EQ(dynamic_cast<AudioProcessor*>(manager->getRoomControl())->getAudioFormat().sampleRate, 48000);
    EXPECT_EQ(manager->getVeskSigPath(), &manager->getVeskSigPathImpl());
    EXPECT_TRUE(manager->getVeskSigPathImpl().isActive());
    EXPECT_EQ(manager->getSigPath()->blockCount(), 0);
    EXPECT_EQ(manager->getInputLevel()->getLevel(), 0.0f);

    EXPECT_FALSE(manager->isTunerActive());
    EXPECT_FALSE(manager->isTunerMuting());
    EXPECT_EQ(manager->getTunerReference(), 440.0f);
    EXPECT_TRUE(log.contains("setup audio processing"));
    EXPECT_TRUE(log.contains("-->\tqz::zorv::AudioProcessorManagerImpl::AudioProcessorManagerImpl"));
}

// Runs each switch state on a new manager: setup brings it into the state, one block is compared
// sample by sample with expect, and for some cases a second block shows where the fade ended.
TEST_F(Manager, ProcessesFadesAndSettlesAsSwitched) {
    using Setup = std::function<void(AudioProcessorManagerImpl&, HostBlock&)>;
    // Expected output of sample i of n on input x; nullopt: untouched.
    using Expect = std::function<std::optional<float>(int i, int n, float x)>;
    // What the block after the tested one must hold: zeros, the sentinel, or no check at all.
    enum class Next { any, silent, untouched };
    struct Case {
        const char* state;
        Setup setup;
        Expect expect;
        Next next = Next::any;
    };
    // Plays one block so that a pending fade runs to its end, then resets the host so the sentinel
    // is back before the measured block.
    auto settle = [](AudioProcessorManagerImpl& m, HostBlock& host) {
        AudioBuffers b = host.buffers();
        m.process(b);
        host.reset();
    };
    auto trimmed = [](int, int, float x) { return std::optional<float>(kTrim * x); };
    // No value means the manager must not write the output at all, which differs from writing
    // zeros or a copy of the input.
    auto untouched = [](int, int, float) { return std::optional<float>(); };
    auto silent = [](int, int, float) { return std::optional<float>(0.0f); };
    // Fade gain that reaches exactly 0 on the last sample. With n = 256 the first sample has
    // 255/256, sample 127 has 0.5 and sample 255 has 0.
    auto down = [](int i, int n) { return 1.0f - static_cast<float>(i + 1) / static_cast<float>(n); };
    // The mirror of down: 1/256 on the first sample and full gain on the last, so the next block
    // continues without a step.
    auto up = [](int i, int n) { return static_cast<float>(i + 1) / static_cast<float>(n); };
    const Case cases[] = {
        {"fresh", [](auto&, auto&) {}, trimmed},
        {"disabled", [](auto& m, auto&) { m.disable(); }, untouched},
        {"bypassed and settled",
         [&](auto& m, auto& host) {
             m.setBypassed(true);
             settle(m, host);
         },
         untouched},
        {"tuner muting", [](auto& m, auto&) { m.tunerOn(); }, silent},
        {"muted and settled",
         [&](auto& m, auto& host) {
             m.setMuted(true);
             settle(m, host);
         },
         silent},
        {"just muted", [](auto& m, auto&) { m.setMuted(true); },
         [&](int i, int n, float x) { return std::optional<float>(kTrim * x * down(i, n)); }, Next::silent},
        {"just un-muted",
         [&](auto& m, auto& host) {
             // Without the settled block in between, the mute and its removal would both fall
             // before the first block and no fade up could be seen.
             m.setMuted(true);
             settle(m, host);
             m.setMuted(false);
         },
         [&](int i, int n, float x) { return std::optional<float>(kTrim * x * up(i, n)); }},
        {"just bypassed", [](auto& m, auto&) { m.setBypassed(true); },
         [&](int i, int n, float x) {
             // A crossfade: the processed signal leaves with g while the dry input enters with 1 -
             // g. At g = 0.5 the result is about 0.1256x + 0.5x = 0.6256x.
             const float g = down(i, n);
             return std::optional<float>(kTrim * x * g + x * (1.0f - g));
         },
         Next::untouched},
        {"just un-bypassed",
         [&](auto& m, auto& host) {
             m.setBypassed(true);
             settle(m, host);
             m.setBypassed(false);
         },
         [&](int i, int n, float x) {
             const float g = up(i, n);
             return std::optional<float>(kTrim * x * g + x * (1.0f - g));
         }},
        {"mute and bypass both pending",
         [](auto& m, auto&) {
             // The first block fades to silence as for a mute alone, with no dry signal mixed in.
             // The block after it is untouched, so bypass wins over mute once the fade is done.
             m.setMuted(true);
             m.setBypassed(true);
         },
         [&](int i, int n, float x) { return std::optional<float>(kTrim * x * down(i, n)); }, Next::untouched},
    };
    const int n = 256;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A new manager for each case keeps switches and half-finished fades of one case out of
        // the next.
        make(48000.0f);
        HostBlock host(2, n);
        c.setup(*manager, host);
        ASSERT_TRUE(run(host));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                const float x = HostBlock::input(ch, i);
                const std::optional<float> want = c.expect(i, n, x);
                const float got = host.out[static_cast<size_t>(ch)][i];
                if (!want) {
                    // Exact comparison, as the sentinel must survive unchanged; the computed
                    // samples below get a small tolerance for float rounding.
                    ASSERT_EQ(got, HostBlock::kSentinel) << ch << ":" << i;
                } else {
                    ASSERT_NEAR(got, *want, 2e-7f) << ch << ":" << i;
                }
            }
        if (c.next == Next::any)
            continue;
        // Puts the sentinel back, otherwise the faded output of the first block would still be
        // there and "untouched" could not be told apart.
        host.reset();
        ASSERT_TRUE(run(host));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(host.out[1][i], c.next == Next::silent ? 0.0f : HostBlock::kSentinel) << "next block " << i;
    }
}

TEST_F(Manager, TheTempoReachesTheNodesNeverBelowForty) {
    // The manager keeps the 30 it was given, and only the value passed to the nodes is raised to
    // 40.
    EXPECT_TRUE(manager->setTempo(30.0));
    EXPECT_EQ(manager->getTempo(), 30.0);
    EXPECT_EQ(FxRecord::current().lastTempo, 40.0f);
    // False here means "no change", not a refusal; the loop below gets false for values that are
    // refused.
    EXPECT_FALSE(manager->setTempo(30.0));
    for (double bad : {0.0, -5.0, static_cast<double>(kNaN), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(manager->setTempo(bad)) << bad;
        EXPECT_FALSE(manager->setHostTempo(bad)) << bad;
    }
    EXPECT_EQ(manager->getTempo(), 30.0);

    // A rate change floors the stored tempo too.
    manager->setAudioFormat({44100, 0, 2, 30.0});
    EXPECT_EQ(FxRecord::current().lastRate, 44100.0f);
    EXPECT_EQ(FxRecord::current().lastTempo, 40.0f);

    // A host tempo is compared with the host's previous one, not with the tempo in use. After 100
    // from the host and 90 from the user, a repeated 100 returns false and 90 stays; 110 is news
    // and replaces it.
    EXPECT_TRUE(manager->setHostTempo(100.0));
    EXPECT_FALSE(manager->setHostTempo(100.0));
    EXPECT_EQ(manager->getHostTempo(), 100.0);
    EXPECT_TRUE(manager->setTempo(90.0));
    EXPECT_FALSE(manager->setHostTempo(100.0));
    EXPECT_EQ(manager->getTempo(), 90.0) << "the user's tempo stays until the host's changes";
    EXPECT_TRUE(manager->setHostTempo(110.0));
    EXPECT_EQ(manager->getTempo(), 110.0);
    EXPECT_EQ(FxRecord::current().lastTempo, 110.0f);

    // A copy, not a reference, so the counters can be compared after the calls.
    const FxRecord before = FxRecord::current();
    manager->setAudioFormat({44100, 0, 2, 110.0});
    // A NaN tempo must not count as a change, although NaN differs from every number, itself
    // included.
    manager->setAudioFormat({44100, 0, 2, static_cast<double>(kNaN)});
    EXPECT_EQ(FxRecord::current().tempoCalls, before.tempoCalls) << "an unchanged format reaches no node";
    EXPECT_EQ(FxRecord::current().rateCalls, before.rateCalls);
}

TEST_F(Manager, RatesAndFormatsItCannotUseAreRefused) {
    // 0.5 is positive but has no whole hertz in it: cut to an integer it is 0. Each refused rate
    // falls back to 44100 rather than throwing.
    for (float rate : {kNaN, 0.0f, -48000.0f, 0.5f, std::numeric_limits<float>::infinity()}) {
        log.clear();
        make(rate);
        EXPECT_EQ(manager->getSampleRate(), 44100) << rate;
        EXPECT_TRUE(log.contains("refused")) << rate;
    }
    log.clear();
    // A format with no rate or no channels is dropped whole, so the rate and channel count checked
    // below are still those from construction.
    manager->setAudioFormat({0, 0, 2, 120.0});
    manager->setAudioFormat({48000, 0, 0, 120.0});
    EXPECT_EQ(log.count("Audio format ignored"), 2);
    EXPECT_EQ(manager->getSampleRate(), 44100);
    EXPECT_EQ(manager->getChannelCount(), 2);
    manager->setAudioFormat({96000, 0, 1, 120.0});
    EXPECT_EQ(manager->getSampleRate(), 96000);
    EXPECT_EQ(manager->getChannelCount(), 1);
    // An accepted format must arrive in three places: the manager's getters, the rate shared
    // through LibCommon and the nodes of the chain.
    EXPECT_EQ(LibCommon::sharedSampleRate(), 96000.0f);
    EXPECT_EQ(manager->getChain().at(2)->getAudioFormat(), (AudioFormat{96000, 0, 1, 120.0}));
}

TEST_F(Manager, AMissingFixedBlockThrowsAndLeavesNothing) {
    // The old manager goes while the registry it was built from is still installed.
    manager.reset();
    // Leaves out zorv.humReduction, so two fixed blocks can be found and the third cannot. The
    // constructor must then throw instead of running on without it.
    RegistryScope without(zorv::test::standInRegistry({"zorv.noisegate", "zorv.roomControl"}));
    EXPECT_THROW(AudioProcessorManagerImpl(48000.0f), std::invalid_argument);
}

TEST_F(Manager, TunerOperationsSwitchTheNodeAndItsMuting) {
    manager->tunerOn();
    EXPECT_TRUE(manager->isTunerActive());
    EXPECT_TRUE(manager->isTunerMuting());
    manager->toggleTunerMute();
    EXPECT_TRUE(manager->isTunerActive());
    EXPECT_FALSE(manager->isTunerMuting());
    manager->tunerOff();
    EXPECT_FALSE(manager->isTunerActive());
    EXPECT_FALSE(manager->isTunerMuting());
    // With the tuner off, the toggle changes the muting flag alone; it must not start the tuner.
    manager->toggleTunerMute();
    EXPECT_FALSE(manager->isTunerActive()) << "the mute alone";
    EXPECT_TRUE(manager->isTunerMuting());
    EXPECT_EQ(manager->getTunerCents(), 0.0f);
    EXPECT_EQ(manager->getTunerNoteName(), "");

    manager->setTunerReference(442.0f);
    // The NaN must be dropped and leave 442 as the pending reference.
    manager->setTunerReference(kNaN);
    HostBlock host(1, 64);
    manager->tunerOn();
    // Reading the reference before this block would not yet show 442.
    ASSERT_TRUE(run(host));  // the node takes its settings at its next block
    EXPECT_EQ(manager->getTunerReference(), 442.0f);
    manager->setMonoChannel(2);
    EXPECT_EQ(manager->getMonoChannel(), 2);
}

TEST_F(Manager, TheTunerReadsAheadOfTheChain) {
    make(44100.0f);
    manager->tunerOn();
    // One second of 440 Hz, fed below as 100 blocks of 441 samples. 440 is also the default
    // reference, so the expected reading is A at about 0 cents.
    const std::vector<float> x = zorv::test::sine(440.0, 44100.0, 44100, 0.4);
    HostBlock host(2, 441);
    for (size_t pos = 0; pos + 441 <= x.size(); pos += 441) {
        for (FloatBuffer& channel : host.in)
            for (int i = 0; i < 441; ++i)
                channel[i] = x[pos + static_cast<size_t>(i)];
        // Called after the input is filled, so reset has to leave the input alone.
        host.reset();
        ASSERT_TRUE(run(host));
    }
    EXPECT_EQ(manager->getTunerNoteName(), "A");
    EXPECT_NEAR(manager->getTunerCents(), 0.0f, 1.0f);
    for (const FloatBuffer& out : host.out)
        for (int i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << "muting silences every channel";

    // Tempo and channel changes keep the tuner's preparation and readings.
    const float cents = manager->getTunerCents();
    EXPECT_TRUE(manager->setHostTempo(133.0));
    manager->setAudioFormat({44100, 0, 1, 133.0});
    // Compared exactly: the tuner hears no new audio between the two reads, so any difference
    // would mean its state was rebuilt.
    EXPECT_EQ(manager->getTunerCents(), cents);
    EXPECT_EQ(manager->getTunerNoteName(), "A");
    HostBlock silence(1, 64);
    for (FloatBuffer& channel : silence.in)
        channel.clear();
    ASSERT_TRUE(run(silence));
    EXPECT_EQ(manager->getTunerNoteName(), "A") << "history kept: one short block changes no reading";
}

TEST_F(Manager, ItsOwnLoopsCoverEightChannelsAndClearTheRest) {
    // Ten channels although the format names two: the first eight must carry the trimmed signal,
    // and the last two must be zeroed, not left at the sentinel.
    HostBlock host(10, 64);
    ASSERT_TRUE(run(host));
    for (int c = 0; c < 8; ++c)
        EXPECT_NEAR(host.out[static_cast<size_t>(c)][63], kTrim * HostBlock::input(c, 63), 2e-7f) << c;
    for (int c = 8; c < 10; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(host.out[static_cast<size_t>(c)][i], 0.0f) << c;

    // A long block runs as pieces, the fade over the first.
    HostBlock longBlock(2, 6000);
    // 6000 samples run as 4096 and then 1904. The fade spans the first piece, so its gain is
    // 4095/4096 on sample 0 and 0 on sample 4095; a fade over the whole block would still be
    // audible there.
    manager->setMuted(true);
    ASSERT_TRUE(run(longBlock));
    EXPECT_NEAR(longBlock.out[0][0], kTrim * HostBlock::input(0, 0) * (1.0f - 1.0f / 4096.0f), 2e-7f);
    EXPECT_EQ(longBlock.out[0][4095], 0.0f);
    EXPECT_EQ(longBlock.out[0][4096], 0.0f) << "then muted";
    EXPECT_EQ(longBlock.out[1][5999], 0.0f);
}

TEST_F(Manager, DenormalsAreFlushedForTheBlockAndTheCallersModeRestored) {
    const unsigned before = _mm_getcsr();
    // 0x8040 covers the flush-to-zero bit (0x8000) and the denormals-are-zero bit (0x0040) of
    // MXCSR. Both are cleared first, so a mode left on by process would show.
    _mm_setcsr(before & ~0x8040u);
    HostBlock host(2, 32);
    ASSERT_TRUE(run(host));
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
    // The register belongs to the thread, so later tests would inherit the cleared bits.
    _mm_setcsr(before);
}

TEST_F(Manager, SteadyBlocksAllocateNothing) {
    qz::zorv::IVeskSigPath& path = *manager->getVeskSigPath();
    // "Dummy" is the id the fixture's catalogue lists as an amp, so the path holds an amp among
    // plain filters.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(path.placeFx({0, i}, i == 2 ? "Dummy" : "zorv.filter", "", "", false));
    path.toggleDualPath();
    ASSERT_TRUE(path.placeFx({1, 1}, "zorv.filter", "", "", false));
    ASSERT_TRUE(path.placeFx({2, 1}, "zorv.filter", "", "", false));
    manager->tunerOn();
    // tunerOn also mutes. Taking the mute off again keeps the tuner working while the chain's
    // signal still reaches the output.
    manager->toggleTunerMute();

    // All buffers are made before the guard starts. 4096 and 1904 are also the two pieces that
    // 6000 splits into.
    HostBlock small(2, 512), full(2, 4096), rest(2, 1904), huge(2, 6000);
    // Everything once before the guard.
    for (HostBlock* block : {&small, &full, &rest, &huge})
        ASSERT_TRUE(run(*block));
    // From here to the end of the test an allocation counts as a failure, so only calls that
    // belong to steady running may follow.
    zorv::test::AllocationGuard guard;
    // Each round passes through the fade into mute, settled mute, the fade back, the crossfade
    // into bypass, settled bypass and the way back, with different block lengths.
    for (int k = 0; k < 3; ++k) {
        manager->setMuted(true);
        ASSERT_TRUE(run(small));
        ASSERT_TRUE(run(small));
        manager->setMuted(false);
        ASSERT_TRUE(run(full));
        manager->setBypassed(true);
        ASSERT_TRUE(run(rest));
        ASSERT_TRUE(run(small));
        manager->setBypassed(false);
        // The tempo has to differ in each round (100, 101, 102), because a repeated one returns
        // false and would reach no node.
        ASSERT_TRUE(manager->setHostTempo(100.0 + k));
        ASSERT_TRUE(run(huge));
        ASSERT_TRUE(run(full));
        ASSERT_TRUE(run(rest));
    }
}

}  // namespace

namespace {

// No RegistryScope here, so the ids resolve to whatever the program registers. Exact samples can't
// be predicted, so the test asks only for finite output within a wide bound.
TEST(ManagerWithTheProgramsEffects, BuildsAndPlaysWithTheRealFixedBlocksAndEqualiser) {
    TempDocumentsFolder documents;
    LogCapture log;
    AudioProcessorManagerImpl manager(44100.0f);
    EXPECT_NE(manager.getVeskSigPathImpl().getSoundFlow().getEq(), nullptr);
    ASSERT_TRUE(manager.getVeskSigPath()->placeFx({0, 0}, "Dummy", "", "", false));
    // 4096 samples are exactly the 8 blocks of 512 read below; the last index is 7 * 512 + 511 =
    // 4095.
    const std::vector<float> x = zorv::test::sine(220.0, 44100.0, 4096, 0.5);
    HostBlock host(2, 512);
    for (int block = 0; block < 8; ++block) {
        for (FloatBuffer& channel : host.in)
            for (int i = 0; i < 512; ++i)
                channel[i] = x[static_cast<size_t>(block * 512 + i)];
        AudioBuffers b = host.buffers();
        ASSERT_TRUE(manager.process(b));
        for (const FloatBuffer& out : host.out)
            for (int i = 0; i < out.size(); ++i)
                ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) < 4.0f) << block << ":" << i;
    }
}

}  // namespace
