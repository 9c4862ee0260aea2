// The automation walks over a whole dual path: which processor an id
// belongs to, what each operation changes and what the callback hears, in
// walk order.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "tests/import/vesk_integration/AudioProcessor/FxTestDoubles.h"
#include "tests/import/vesk_integration/AudioProcessor/SlotNodes.h"
#include "tests/import/vesk_integration/SoundFlow/AutomationCalls.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/StandInEffects.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::Calls;
using zorv::test::TempInstallFolder;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

constexpr int32_t kOnOff = ICFxMidi::onOffParameter;

// Four parameters named after the node: "y 3" is y's parameter 3.
class NamedFx : public zorv::test::FakeFx {
public:
    explicit NamedFx(std::string tag) : tag_(tag.begin(), tag.end()) {}
    std::wstring getParameterName(int32_t index) override { return tag_ + L" " + std::to_wstring(index); }

private:
    std::wstring tag_;
};

// A decorated stand-in that counts every look into its automation table.
class CountingDeco : public CFxMidiDeco {
public:
    explicit CountingDeco(const std::string& tag)
        : CFxMidiDeco(std::make_shared<CFx>(nullptr, std::make_unique<NamedFx>(tag)), false) {}
    // Counted when called through the virtual function, as the walks do; a check that names
    // ICFxMidi:: explicitly goes around this override and leaves the count alone.
    int32_t getAutomationSlot(int32_t slot) const override {
        ++looks;
        return CFxMidiDeco::getAutomationSlot(slot);
    }
    int32_t findAutomationSlot(int32_t parameter) const override {
        ++looks;
        return CFxMidiDeco::findAutomationSlot(parameter);
    }
    mutable int looks = 0;
};

using Table = std::array<int32_t, ICFxMidi::kAutomationSlotCount>;

// The root chain [A, S (path 0: x, y; path 1: z), M, B]: A (0,0), S (0,1),
// x (1,0), y (1,1), z (2,0), M (0,2), B (0,3). The effects start on.
struct DualPath {
    // The order matters: the splitter goes into row 1 behind A, B's row 3 follows only once
    // splitter and mixer fill rows 1 and 2, and sections 1 and 2 exist only once the splitter has
    // brought its two paths.
    DualPath() {
        a = add({0, 0}, "A");
        splitter = new Splitter;
        splitter->activateAndNotify(0);
        EXPECT_TRUE(flow.insertSplitterAt(1, splitter));
        // Inserting the splitter also placed a mixer right behind it; it is fetched here because
        // the test never creates one.
        mixer = dynamic_cast<Mixer*>(flow.getProcessorAt(2));
        b = add({0, 3}, "B");
        x = add({1, 0}, "x");
        y = add({1, 1}, "y");
        z = add({2, 0}, "z");
    }

    CountingDeco* add(SPIndex position, const std::string& tag) {
        auto* node = new CountingDeco(tag);
        node->activateAndNotify(0);
        EXPECT_TRUE(flow.insertSlotAt(position, node)) << tag;
        return node;
    }
    // Every processor with a MIDI side, in walk order.
    std::vector<ICFxMidi*> midiSides() const { return {a, splitter, x, y, z, mixer, b}; }
    // A snapshot of the automation tables: the entry for an id holds its parameter, or -1 when the
    // id is free. Two equal snapshots show that a refused operation left all seven processors
    // untouched, not just its target.
    std::vector<Table> tables() const {
        std::vector<Table> all;
        for (const ICFxMidi* midi : midiSides()) {
            Table table{};
            for (int32_t id = 0; id < ICFxMidi::kAutomationSlotCount; ++id)
                table[static_cast<size_t>(id)] = midi->ICFxMidi::getAutomationSlot(id);
            all.push_back(table);
        }
        return all;
    }
    int looks() const {
        int total = 0;
        for (const CountingDeco* node : {a, x, y, z, b})
            total += node->looks;
        return total;
    }
    void forgetLooks() {
        for (CountingDeco* node : {a, x, y, z, b})
            node->looks = 0;
    }
    // The callback refers to this struct's calls, so it must not be used after the DualPath is
    // gone.
    VeskSoundFlowModel::AutomationCallback recorder() { return zorv::test::recorderInto(calls); }

    VeskSoundFlowModel flow;
    const zorv::test::LogCapture* log = nullptr;
    CountingDeco *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
    Splitter* splitter = nullptr;
    Mixer* mixer = nullptr;
    Calls calls;
};

class SoundFlowWalks : public testing::Test {
protected:
    SoundFlowWalks() { TempInstallFolder::writeGearCatalogue(""); }

    zorv::test::RegistryScope registry{zorv::test::standInRegistry()};
    zorv::test::LogCapture log;
};

struct Row {
    const char* what;
    std::function<void(DualPath&)> run;
};

TEST_F(SoundFlowWalks, EachOperationOverTheDualPath) {
    const Row rows[] = {
        {"assign to y", [](DualPath& p) {
             // The arguments are id, section, row and parameter: id 5 goes to y at (1,1) for
             // parameter 3. Reading it back by position and by name shows that both find the same
             // entry.
             EXPECT_TRUE(p.flow.assignAutomationId(5, 1, 1, 3));
             EXPECT_EQ(p.flow.findAutomationId(1, 1, 3), 5);
             EXPECT_EQ(p.flow.getAutomationParameterName(5), "y 3");
         }},
        {"the same assignment again", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             const auto before = p.tables();
             EXPECT_TRUE(p.flow.assignAutomationId(5, 1, 1, 3));
             EXPECT_EQ(p.tables(), before);
         }},
        {"held by y, which comes before the target B", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             const auto before = p.tables();
             EXPECT_FALSE(p.flow.assignAutomationId(5, 0, 3, 2));
             EXPECT_EQ(p.tables(), before);
         }},
        {"held by y, which comes after the target A", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             const auto before = p.tables();
             p.forgetLooks();
             // A is the target and comes first, but the id may be held further on, so the walk
             // cannot assign at A straight away. It goes on until it meets the holder y and then
             // gives up; z and B are never asked.
             EXPECT_FALSE(p.flow.assignAutomationId(5, 0, 0, 2));
             EXPECT_EQ(p.tables(), before);
             EXPECT_GT(p.a->looks, 0);
             EXPECT_EQ(p.z->looks + p.b->looks, 0) << "the walk stops at y";
         }},
        {"held by the target itself for another parameter", [](DualPath& p) {
             p.a->setAutomationSlot(6, 1);
             const auto before = p.tables();
             // An id stands for one parameter: 6 already means parameter 1 on A, so giving it to
             // parameter 2 is refused rather than moved.
             EXPECT_FALSE(p.flow.assignAutomationId(6, 0, 0, 2));
             EXPECT_EQ(p.tables(), before);
         }},
        {"no processor at the target", [](DualPath& p) {
             const auto before = p.tables();
             // Section 3 does not exist, rows 7 and 2 lie past x and y in path 0, row 4 lies past
             // B, and the last two have a negative section or row.
             for (const SPIndex at : {SPIndex{3, 0}, SPIndex{1, 7}, SPIndex{1, 2}, SPIndex{0, 4}, SPIndex{-1, 0},
                                      SPIndex{0, -1}})
                 EXPECT_FALSE(p.flow.assignAutomationId(5, at.section, at.row, 1)) << at.section << "," << at.row;
             EXPECT_EQ(p.tables(), before);
         }},
        {"a negative id clears the target's id of the parameter", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             // With -1 the call works backwards: it looks up the id that y holds for parameter 3,
             // here 5, and frees it. The result tells whether something was freed.
             EXPECT_TRUE(p.flow.assignAutomationId(-1, 1, 1, 3));
             EXPECT_EQ(p.y->ICFxMidi::findAutomationSlot(3), -1);
             EXPECT_FALSE(p.flow.hasAutomationId(5));
         }},
        {"a negative id with nothing to clear", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             const auto before = p.tables();
             EXPECT_FALSE(p.flow.assignAutomationId(-1, 1, 1, 2));
             EXPECT_FALSE(p.flow.assignAutomationId(-1, 1, 7, 3)) << "nobody there";
             EXPECT_EQ(p.tables(), before);
         }},
        {"ids no table holds change nothing", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             const auto before = p.tables();
             // 20 is the first id past the table. A valid new id would replace y's old one for
             // parameter 3, so the check at the end makes sure that 5 was not dropped before the
             // refusal.
             EXPECT_FALSE(p.flow.assignAutomationId(20, 1, 1, 3));
             EXPECT_FALSE(p.flow.assignAutomationId(INT_MAX, 1, 1, 3));
             EXPECT_EQ(p.tables(), before);
             EXPECT_EQ(p.y->ICFxMidi::getAutomationSlot(5), 3);
         }},
        {"the splitter reports its stored code once", [](DualPath& p) {
             p.splitter->setAutomationSlot(7, 0);
             // Starts as true to show that the call writes false itself. It comes back true for an
             // on/off switch and false for an ordinary parameter.
             bool handled = true;
             p.flow.setAutomationValue(7, 0.5f, p.recorder(), handled);
             EXPECT_FALSE(handled);
             // The splitter converts what it is given: 0.5 is stored as 0.001 for parameter 0. The
             // callback has to hear the stored number, not the 0.5 that came in.
             EXPECT_FLOAT_EQ(p.splitter->getParameterValue(0), 0.001f);
             EXPECT_EQ(p.calls, (Calls{{{0, 1}, 0, p.splitter->getParameterValue(0)}}));
         }},
        {"the mixer takes the value as it is", [](DualPath& p) {
             p.mixer->setAutomationSlot(8, 3);
             bool handled = true;
             p.flow.setAutomationValue(8, 0.25f, p.recorder(), handled);
             EXPECT_FALSE(handled);
             EXPECT_FLOAT_EQ(p.mixer->getParameterValue(3), 0.25f);
             EXPECT_EQ(p.calls, (Calls{{{0, 2}, 3, 0.25f}}));
         }},
        {"the switch goes off: its state, then the value", [](DualPath& p) {
             p.a->setAutomationSlot(9, kOnOff);
             bool handled = false;
             // 0.4 switches off and 0.6, in the next row, switches on. Two calls follow for the
             // one change: the new state as 0 or 1, then the incoming value unchanged.
             p.flow.setAutomationValue(9, 0.4f, p.recorder(), handled);
             EXPECT_TRUE(handled);
             EXPECT_FALSE(p.a->isActive());
             EXPECT_EQ(p.calls, (Calls{{{0, 0}, 32, 0.0f}, {{0, 0}, 32, 0.4f}}));
         }},
        {"the switch goes on: its state, then the value", [](DualPath& p) {
             p.a->setAutomationSlot(9, kOnOff);
             p.a->deactivate();
             bool handled = false;
             p.flow.setAutomationValue(9, 0.6f, p.recorder(), handled);
             EXPECT_TRUE(handled);
             EXPECT_TRUE(p.a->isActive());
             EXPECT_EQ(p.calls, (Calls{{{0, 0}, 32, 1.0f}, {{0, 0}, 32, 0.6f}}));
         }},
        {"a value that is not finite is passed on; NaN switches off", [](DualPath& p) {
             p.x->setAutomationSlot(10, 1);
             p.a->setAutomationSlot(9, kOnOff);
             bool handled = false;
             p.flow.setAutomationValue(10, NAN, p.recorder(), handled);
             EXPECT_TRUE(std::isnan(p.x->getParameterValue(1)));
             // The value is tested with isnan because NaN is unequal to itself, so comparing whole
             // Calls would fail even when the right one was recorded.
             ASSERT_EQ(p.calls.size(), 1u);
             EXPECT_TRUE(std::isnan(p.calls[0].value));
             p.flow.setAutomationValue(9, NAN, nullptr, handled);
             EXPECT_FALSE(p.a->isActive());
         }},
        {"the value of the switch is the state", [](DualPath& p) {
             p.a->setAutomationSlot(9, kOnOff);
             EXPECT_EQ(p.flow.getAutomationValue(9), 1.0f);
             p.a->deactivate();
             EXPECT_EQ(p.flow.getAutomationValue(9), 0.0f);
             // The log is shared by the rows and not cleared between them, so this also covers
             // what earlier rows did.
             EXPECT_FALSE(p.log->contains("total parameter count")) << "32 is never read as a parameter";
         }},
        {"the splitter's value is its stored one", [](DualPath& p) {
             p.splitter->setAutomationSlot(7, 0);
             p.splitter->setParameterLocked(0, 0.002f);
             EXPECT_FLOAT_EQ(p.flow.getAutomationValue(7), 0.002f);
         }},
        {"an id nobody holds", [](DualPath& p) {
             EXPECT_EQ(p.flow.getAutomationValue(12), 0.0f);
             EXPECT_EQ(p.flow.getAutomationParameterName(12), "");
             bool handled = true;
             p.flow.setAutomationValue(12, 0.5f, p.recorder(), handled);
             EXPECT_FALSE(handled);
             EXPECT_TRUE(p.calls.empty());
         }},
        {"an id held twice belongs to the first holder", [](DualPath& p) {
             // x in section 1 is walked before B in row 3 of the root, because the walk goes down
             // into the splitter's paths before it continues with the mixer and B.
             p.x->setAutomationSlot(11, 2);
             p.b->setAutomationSlot(11, 2);
             p.x->setParameterLocked(2, 0.7f);
             EXPECT_FLOAT_EQ(p.flow.getAutomationValue(11), 0.7f);
             bool handled = false;
             p.flow.setAutomationValue(11, 0.1f, p.recorder(), handled);
             EXPECT_FLOAT_EQ(p.x->getParameterValue(2), 0.1f);
             EXPECT_FLOAT_EQ(p.b->getParameterValue(2), 0.3f) << "B keeps its start value";
             EXPECT_EQ(p.calls, (Calls{{{1, 0}, 2, 0.1f}}));
             // Unlike reads and writes, which stop at the first holder x, removal goes on and
             // frees the id on B as well.
             p.flow.removeAutomationId(11);
             EXPECT_EQ(p.x->ICFxMidi::getAutomationSlot(11), -1);
             EXPECT_EQ(p.b->ICFxMidi::getAutomationSlot(11), -1);
         }},
        {"ids outside 0..19 walk nowhere", [](DualPath& p) {
             // -1 also marks a free entry or a failed search, so it must be turned away before a
             // table is consulted.
             p.forgetLooks();
             EXPECT_FALSE(p.flow.hasAutomationId(-1));
             EXPECT_EQ(p.looks(), 0);
         }},
        {"positions that hold nothing", [](DualPath& p) {
             p.y->setAutomationSlot(5, 3);
             // y does hold an id for parameter 3, so a position wrongly clamped or wrapped onto y
             // would answer 5 instead of -1.
             for (const SPIndex at : {SPIndex{-1, 1}, SPIndex{1, -1}, SPIndex{1, 2}, SPIndex{2, 1}, SPIndex{0, 4},
                                      SPIndex{3, 0}})
                 EXPECT_EQ(p.flow.findAutomationId(at.section, at.row, 3), -1) << at.section << "," << at.row;
         }},
        {"a controller reaches every processor, reported in walk order", [](DualPath& p) {
             p.a->setCcMapping(20, 1);
             p.splitter->setCcMapping(20, 2);
             p.z->setCcMapping(20, kOnOff);
             // The walk does not stop at the first processor on the controller. A and the splitter
             // get 64 / 127, about 0.504, while z, which starts on, toggles to off and reports 0.
             p.flow.applyMidiControlChange(20, 64, p.recorder());
             EXPECT_FLOAT_EQ(p.a->getParameterValue(1), 64.0f / 127.0f);
             EXPECT_FLOAT_EQ(p.splitter->getParameterValue(2), 64.0f / 127.0f);
             EXPECT_FALSE(p.z->isActive()) << "toggled";
             // Call compares floats exactly, so the expected value is divided as double and then
             // narrowed, and not taken from a float division.
             EXPECT_EQ(p.calls, (Calls{{{0, 0}, 1, static_cast<float>(64 / 127.0)},
                                       {{0, 1}, 2, p.splitter->getParameterValue(2)},
                                       {{2, 0}, 32, 0.0f}}));
         }},
        {"the mixer reports value / 127 for its six MIDI parameters", [](DualPath& p) {
             p.mixer->setCcMapping(21, 4);
             // Two mappings that must stay silent: the mixer's link parameter is not among its
             // six, and x has no parameter 9. Only the report for parameter 4 remains.
             p.mixer->setCcMapping(21, Mixer::kLink);
             p.x->setCcMapping(21, 9);  // past x's four
             p.flow.applyMidiControlChange(21, 127, p.recorder());
             EXPECT_FLOAT_EQ(p.mixer->getParameterValue(4), 1.0f);
             EXPECT_EQ(p.calls, (Calls{{{0, 2}, 4, 1.0f}}));
         }},
        {"controllers outside 0..127 do nothing; values are limited", [](DualPath& p) {
             p.a->setCcMapping(128, 1);
             p.a->setCcMapping(-1, 2);
             p.flow.applyMidiControlChange(128, 64, p.recorder());
             p.flow.applyMidiControlChange(-1, 64, p.recorder());
             EXPECT_FLOAT_EQ(p.a->getParameterValue(1), 0.2f);
             EXPECT_FLOAT_EQ(p.a->getParameterValue(2), 0.3f);
             EXPECT_TRUE(p.calls.empty());
             p.x->setCcMapping(5, 0);
             // 300 is cut to 127 and gives 1.0; -40 is cut to 0 and gives 0.0. The callback hears
             // the limited values.
             p.flow.applyMidiControlChange(5, 300, p.recorder());
             EXPECT_FLOAT_EQ(p.x->getParameterValue(0), 1.0f);
             p.flow.applyMidiControlChange(5, -40, p.recorder());
             EXPECT_FLOAT_EQ(p.x->getParameterValue(0), 0.0f);
             EXPECT_EQ(p.calls, (Calls{{{1, 0}, 0, 1.0f}, {{1, 0}, 0, 0.0f}}));
         }},
        {"without a callback the work is still done", [](DualPath& p) {
             p.x->setCcMapping(5, 0);
             p.flow.applyMidiControlChange(5, 127, nullptr);
             EXPECT_FLOAT_EQ(p.x->getParameterValue(0), 1.0f);
             p.b->setAutomationSlot(3, kOnOff);
             bool handled = false;
             p.flow.setAutomationValue(3, 0.0f, {}, handled);
             EXPECT_FALSE(p.b->isActive());
             EXPECT_TRUE(handled);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DualPath path;
        path.log = &log;
        row.run(path);
    }
}

TEST_F(SoundFlowWalks, NodesWithoutAMidiSideArePassedOver) {
    DualPath path;
    // An undecorated effect before x in path 0 and a plain group at the top.
    auto* plain = new zorv::test::TaggedNode("plain");
    ASSERT_TRUE(path.flow.insertSlotAt({1, 0}, plain));
    // Pushes the root chain one row down, so S is now at (0,2), yet x and z keep sections 1 and 2:
    // a plain group does not count as a section. The undecorated effect has moved x from (1,0) to
    // (1,1).
    ASSERT_TRUE(path.flow.insertSlotAt({0, 0}, new CFxs(true)));
    path.x->setAutomationSlot(4, 2);
    path.z->setCcMapping(9, 1);
    EXPECT_TRUE(path.flow.hasAutomationId(4));
    EXPECT_EQ(path.flow.findAutomationId(1, 1, 2), 4) << "x is one row on";
    EXPECT_EQ(path.flow.findAutomationId(1, 0, 2), -1);
    EXPECT_FALSE(path.flow.assignAutomationId(6, 1, 0, 2)) << "nothing to hold an id there";
    path.flow.applyMidiControlChange(9, 127, path.recorder());
    EXPECT_EQ(path.calls, (Calls{{{2, 0}, 1, 1.0f}}));
}

TEST_F(SoundFlowWalks, AnEmptyPathAnswersNone) {
    VeskSoundFlowModel flow;
    std::vector<int> heard;
    auto callback = [&](SPIndex, int32_t, float) { heard.push_back(1); };
    bool handled = true;
    flow.applyMidiControlChange(20, 64, callback);
    flow.setAutomationValue(3, 0.5f, callback, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(flow.getAutomationParameterName(3), "");
    EXPECT_EQ(flow.findAutomationId(0, 0, 1), -1);
    EXPECT_EQ(flow.getAutomationValue(3), 0.0f);
    EXPECT_FALSE(flow.assignAutomationId(3, 0, 0, 1));
    EXPECT_FALSE(flow.assignAutomationId(-1, 0, 0, 1));
    flow.removeAutomationId(3);
    EXPECT_FALSE(flow.hasAutomationId(3));
}

// The callback runs once the walk has let go of the chains: it may walk
// again, and it may wait for a lock that another thread holds while that
// thread waits for the chain.
TEST_F(SoundFlowWalks, CallbacksRunAfterTheLocksAreReleased) {
    DualPath path;
    path.y->setAutomationSlot(2, 1);
    path.b->setAutomationSlot(3, 0);
    std::vector<float> seen;
    bool handled = false;
    // Reads the same id from within its own callback: the new value is already stored, so the
    // nested walk returns 0.9 and does not get stuck on the outer one.
    path.flow.setAutomationValue(2, 0.9f, [&](SPIndex, int32_t, float) {
        seen.push_back(path.flow.getAutomationValue(2));
    }, handled);
    EXPECT_EQ(seen, (std::vector<float>{0.9f}));

    std::mutex theirs;
    std::mutex started;
    std::condition_variable changed;
    bool holding = false;
    std::thread other;
    path.flow.setAutomationValue(3, 0.6f, [&](SPIndex, int32_t, float) {
        // This thread takes theirs and then waits for the chain, while the callback wants theirs.
        // If the walk still held the chain during the callback, each side would wait for the
        // other.
        other = std::thread([&] {
            std::lock_guard<std::mutex> hold(theirs);
            {
                // Announced before the chain is requested, so the callback starts polling only
                // once theirs is really held.
                std::lock_guard<std::mutex> lock(started);
                holding = true;
            }
            changed.notify_all();
            ScopeLock chain(path.flow.getCFxs()->getLock());
        });
        std::unique_lock<std::mutex> lock(started);
        changed.wait(lock, [&] { return holding; });
        lock.unlock();
        // Polled rather than a timed wait, which ThreadSanitizer cannot follow.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The five-second deadline turns a deadlock into a failed check: the callback gives up,
        // the walk ends and lets go of the chain, and the other thread can finish.
        bool took = theirs.try_lock();
        while (!took && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            took = theirs.try_lock();
        }
        EXPECT_TRUE(took) << "the other thread waits for the chain this walk still holds";
        if (took)
            theirs.unlock();
    }, handled);
    // Joined only after the walk has returned, when the chain is free in either case. The callback
    // starts this thread, so it must have run by now.
    other.join();
    EXPECT_FLOAT_EQ(path.b->getParameterValue(0), 0.6f);
}

}  // namespace
