#include "import/vesk_integration/AudioProcessor/VeskSigPathImpl.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/fxDummy.h"
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"
#include "tests/import/vesk_integration/AudioProcessor/SlotNodes.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/StandInEffects.h"
#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/UuidText.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioProcessor;
using qz::audioprocessor::AudioProcessorGroup;
using qz::zorv::VeskSigPathImpl;
using zorv::test::KindRecorder;
using zorv::test::LogCapture;
using zorv::test::RemovalCounter;
using zorv::test::RegistryScope;
using zorv::test::TempDocumentsFolder;
using zorv::test::TempInstallFolder;

namespace fs = std::filesystem;

namespace {

// googletest takes ownership of registered environments and deletes them itself, so nothing here
// may delete these pointers. Registration happens during static initialisation, ahead of the first
// test, and set-up runs in order of registration.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

// "Dummy" plays the amp: Gear.cfg flags it, and the decorators read the flag.
constexpr const char* kGear = R"({"Dummy": {"StoreCategory": "Amp", "Category": "Amp"},
                                  "zorv.filter": {"Category": "Filter"}})";
constexpr const char* kAmp = "Dummy";
constexpr const char* kFx = "zorv.filter";
constexpr const char* kSmall = "zorv.postdistortion";

// The pass-through with three parameters, for JSON one can write by hand.
class ThreeKnobs : public fxDummy {
public:
    // The hand-written JSON further down lists parameters 0 to 2 for this effect, so a change of
    // this count means changing those texts too.
    int32_t getNumParameters() override { return 3; }
};

// A stereo pass-through with read-outs: kind 0 two floats, kind 1 two bytes.
class ReadOuts : public fxDummy {
public:
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    // The answer is a size in bytes: 8 for two floats, 2 for two bytes, and 0 for a kind that does
    // not exist.
    int32_t getMeterKind(int32_t kind) override { return kind == 0 ? 8 : kind == 1 ? 2 : 0; }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        const float values[2] = {0.625f, -3.0f};
        // Kind 0 with fewer than 8 bytes of room ends here with false, as does an unknown kind.
        // Kind 1 with room for 2 bytes answers true but leaves the destination untouched.
        if (kind != 0 || size < 8)
            return kind == 1 && size >= 2;
        std::memcpy(destination, values, sizeof values);
        return true;
    }
};
constexpr const char* kReadOuts = "zorv.predistortion";

DSPLib::FxRegistry pathRegistry() {
    DSPLib::FxRegistry registry = zorv::test::standInRegistry();
    registry.add<ThreeKnobs>(kSmall);
    registry.add<ReadOuts>(kReadOuts);
    return registry;
}

// Uses EXPECT and not ASSERT because googletest's ASSERT macros return without a value and so do
// not compile in a function returning one. After a parse error the test goes on with whatever
// value was read.
Json::Value parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes as they are on disk.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A preset helper that records how it was bound and used.
struct HelperLog {
    // The log is kept apart from the helper because the path gets its helper from a factory as a
    // unique_ptr, and the test still has to read the record when that helper may be gone. The two
    // flags steer the fake: answer is what a load returns, and writesNothing makes a save get no
    // effects.
    FxDescriptorManager* manager = nullptr;
    VeskSoundFlowModel* flow = nullptr;
    std::vector<std::string> loaded;
    bool answer = true;
    bool writesNothing = false;
};

// Holds the log by reference, so helpers made one after another write into the same record, and
// the log has to exist for as long as one of them is used.
class FakeHelper : public IPresetFileHelper {
public:
    explicit FakeHelper(HelperLog& log) : log_(log) {}
    void setDescriptorManager(FxDescriptorManager* manager) override { log_.manager = manager; }
    void setSoundFlow(VeskSoundFlowModel* flow) override { log_.flow = flow; }
    bool loadFromFile(const std::string& path) override {
        // Bound before it is asked.
        EXPECT_NE(log_.manager, nullptr);
        EXPECT_NE(log_.flow, nullptr);
        log_.loaded.push_back(path);
        return log_.answer;
    }
    std::unique_ptr<TiXmlElement> writePresetXml() override {
        if (log_.writesNothing)
            return nullptr;
        // LinkEndChild hands the child to its parent, which deletes it later. That is why the
        // inner element is a bare new while the outer one, passed to the caller, is a unique_ptr.
        auto effects = std::make_unique<TiXmlElement>("Fxs");
        auto* fx = new TiXmlElement("Fx");
        fx->SetAttribute("descriptor", "Dummy");
        effects->LinkEndChild(fx);
        return effects;
    }

private:
    HelperLog& log_;
};

// Gives each test a fresh path over its own documents folder, effect registry and captured log.
// The helpers below turn the node tree into short lists of names, so that a test can state the
// whole shape of a chain in one comparison.
class SignalPath : public testing::Test {
protected:
    SignalPath() {
        // The order counts: the gear file has to be in place before the amp ids are reset and the
        // path is built, so that kAmp is recognised from this catalogue and not from what an
        // earlier test left.
        TempInstallFolder::writeGearCatalogue(kGear);
        zorv::resetCatalogueAmpIds();
        path = std::make_unique<VeskSigPathImpl>();
        path->setAudioFormat({48000, 0, 2, 120.0});
    }
    ~SignalPath() override {
        // Without this the path would outlive the destructor body, as members are destroyed after
        // it, and would still be there when the amp ids are reset.
        path.reset();
        zorv::resetCatalogueAmpIds();
    }

    VeskSoundFlowModel& flow() { return path->getSoundFlow(); }
    CFxs& root() { return *flow().getCFxs(); }
    // Without replace the effect is inserted at the row and later nodes move down; with replace it
    // takes the place of the node there.
    bool place(SPIndex position, const char* id, bool replace = false) {
        return path->placeFx(position, id, "", "", replace);
    }
    // Null when the section has no group or the node is of another type. Most callers use the
    // result unchecked, so they pass positions already known to hold an effect.
    CFxMidiDeco* deco(SPIndex position) {
        AudioProcessorGroup* group = flow().findGroupAt(position.section);
        return group ? dynamic_cast<CFxMidiDeco*>(group->at(position.row)) : nullptr;
    }
    // A weak_ptr lets a test count the remaining owners of an effect node without being one
    // itself.
    std::weak_ptr<CFx> decorated(SPIndex position) { return deco(position)->getDecorated(); }
    // The names of a chain: S and M for the dual path's nodes.
    std::vector<std::string> names(AudioProcessorGroup* group) {
        std::vector<std::string> out;
        // A null group gives an empty list, so a path that does not exist and a path without
        // effects look the same here. Tests that care also look at splitter().
        for (int i = 0; group && i < group->size(); ++i) {
            const AudioProcessor* node = group->at(i);
            out.push_back(node->isSplitter() ? "S" : node->isMixer() ? "M" : node->getName());
        }
        return out;
    }
    std::vector<std::string> top() { return names(&root()); }
    std::vector<std::string> branch(int section) { return names(flow().findGroupAt(section)); }
    // Ends the search at the first splitter by setting stop; null means there is no dual path.
    Splitter* splitter() {
        Splitter* found = nullptr;
        flow().forEachSplitter([&](int32_t, Splitter* s, bool& stop) {
            found = s;
            stop = true;
        });
        return found;
    }
    Mixer* mixer() { return splitter() ? splitter()->getMixer() : nullptr; }
    // [A, Amp, B] as in the dual-path cases.
    void placeAmpBetweenTwo() {
        // A failing ASSERT in a helper returns from the helper only, so the calling test would
        // carry on with an incomplete chain.
        ASSERT_TRUE(place({0, 0}, kFx));
        ASSERT_TRUE(place({0, 1}, kAmp));
        ASSERT_TRUE(place({0, 2}, kFx));
    }

    // Members are built in this order and destroyed in reverse. The path stands last because its
    // constructor already looks at the documents folder and its effects come from the registry.
    TempDocumentsFolder documents;
    RegistryScope registry{pathRegistry()};
    LogCapture log;
    std::unique_ptr<VeskSigPathImpl> path;
};

TEST_F(SignalPath, IsAnActiveGroupHoldingOnlyTheSoundFlow) {
    EXPECT_EQ(path->getName(), "VeskSoundFlow");
    EXPECT_TRUE(path->isActive());
    ASSERT_EQ(path->size(), 1);
    EXPECT_EQ(path->at(0), static_cast<AudioProcessor*>(&flow()));

    ASSERT_TRUE(place({0, 0}, kFx));
    zorv::test::Block block(2, 64, 0.5f);
    auto buffers = block.buffers(false);
    ASSERT_TRUE(path->process(buffers));
    EXPECT_FLOAT_EQ(block.left(), 0.5f) << "the user's path sounds";
}

TEST_F(SignalPath, UnresolvedPositionsDoNothingAndSayWhy) {
    ASSERT_TRUE(place({0, 0}, kFx));
    // This is the one effect in the path, and 0.25 is its mark: a write of 0.9 that landed here
    // from a bad position would show at once.
    deco({0, 0})->setParameterLocked(1, 0.25f);
    struct Case {
        SPIndex position;
        const char* alsoLogged;
    };
    // With a single node at 0,0, the cases cover a section that does not exist, a negative row,
    // the row just past the end, and the two sections that need a dual path. A null text means
    // that no further message is expected.
    const Case cases[] = {{{3, 0}, "bad path index 3 0"}, {{0, -1}, nullptr}, {{0, 1}, nullptr},
                          {{1, 0}, "No dual path"},       {{2, 0}, "No dual path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.section << "," << c.position.row);
        log.clear();
        EXPECT_FALSE(path->activateFx(c.position));
        EXPECT_FALSE(path->deactivateFx(c.position));
        // Both calls above log the same sentence, so one bad position gives two entries.
        EXPECT_EQ(log.count("Not able to activate fx"), 2);
        EXPECT_FALSE(path->isFxActive(c.position));
        EXPECT_TRUE(log.contains("Not able to check if fx is active"));
        EXPECT_FALSE(path->selectFx(c.position));
        EXPECT_TRUE(log.contains("Not able to found selected fx"));
        EXPECT_EQ(path->getFxParameterText(c.position, 1), "");
        EXPECT_EQ(path->getFxParameter(c.position, 1), 0.0f);
        EXPECT_TRUE(path->getFxJson(c.position).isNull());
        const Json::Value midi = path->getFxMidiJson(c.position);
        EXPECT_TRUE(midi.isObject() && midi.empty());
        EXPECT_FALSE(path->setFxMidiControl(c.position, 1, 20));
        path->setFxParameter(c.position, 1, 0.9f);
        EXPECT_FLOAT_EQ(deco({0, 0})->getParameterValue(1), 0.25f);
        if (c.alsoLogged) {
            EXPECT_TRUE(log.contains(c.alsoLogged));
        }
    }
    // Selecting failed in each case, so none of them may have left a selection behind.
    EXPECT_EQ(flow().getCurrentProcessor(), nullptr);
}

TEST_F(SignalPath, WritesNodesAsJsonForThePage) {
    // [E, S(path 0: F), M], E with a controller on 1 and automation slot 4 on 2.
    ASSERT_TRUE(place({0, 0}, kSmall));
    ASSERT_TRUE(place({0, 1}, kAmp));
    // The amp is there only because the split needs one. Toggling puts an amp in both paths, and
    // the effect placed next goes behind the one in path 0. Removing row 0 of each path then moves
    // that effect up to row 0 and leaves path 1 empty, which the JSON has to show as an empty
    // list.
    path->toggleDualPath();
    ASSERT_TRUE(place({1, 1}, kSmall));
    path->removeFxAt({1, 0});
    path->removeFxAt({2, 0});
    ASSERT_EQ(top(), (std::vector<std::string>{kSmall, "S", "M"}));
    CFxMidiDeco& e = *deco({0, 0});
    for (int i = 0; i < 3; ++i) {
        // The values 0.25, 0.5 and 0.75 are exact in binary, so they survive the way from float to
        // JSON double and can be compared for equality.
        e.setParameterLocked(i, 0.25f * static_cast<float>(i + 1));
        deco({1, 0})->setParameterLocked(i, 0.5f);
    }
    ASSERT_TRUE(path->setFxMidiControl({0, 0}, 1, 7));
    // The slot comes first and the parameter second: slot 4 drives parameter 2. It shows up in the
    // MIDI JSON below but not in the effect's own JSON.
    e.setAutomationSlot(4, 2);
    ASSERT_TRUE(path->selectFx({1, 0}));

    // The midi_cc key appears just where a controller is set, here on parameter 1. The MIDI JSON
    // instead writes -1 for a parameter without one.
    const Json::Value effect = parse(R"({"descriptor": "zorv.postdistortion", "index": 0, "active": true,
        "selected": false, "Parameters": [{"index": 0, "value": 0.25, "type": 0},
        {"index": 1, "value": 0.5, "midi_cc": 7, "type": 0}, {"index": 2, "value": 0.75, "type": 0}]})");
    // The long number is the float 0.001 widened to double. The comparison is exact, so a rounded
    // 0.001 in this text would not match.
    const Json::Value dual = parse(R"({"index": 1, "descriptor": "Splitter", "active": true, "selected": false,
        "linked": false, "Parameters": [{"index": 0, "value": 0.0}, {"index": 1, "value": 0.0010000000474974513},
        {"index": 2, "value": 0.0}, {"index": 3, "value": 0.0}],
        "SigPaths": [{"index": 0, "enabled": true, "pan": 0.5, "gain": 1.0, "Fxs": [
            {"descriptor": "zorv.postdistortion", "index": 0, "active": true, "selected": true, "Parameters": [
                {"index": 0, "value": 0.5, "type": 0}, {"index": 1, "value": 0.5, "type": 0},
                {"index": 2, "value": 0.5, "type": 0}]}]},
          {"index": 1, "enabled": true, "pan": 0.5, "gain": 1.0, "Fxs": []}]})");
    // JsonCpp treats an integer and a real as unequal even when the numbers agree, so 1.0 and 1
    // are not interchangeable in these texts. The link at index 6 is written as an integer, the
    // gains, pans and delays as reals.
    const Json::Value mix = parse(R"({"index": 2, "descriptor": "Mixer", "active": true, "selected": false,
        "Parameters": [{"index": 0, "value": 1.0}, {"index": 1, "value": 0.5}, {"index": 2, "value": 0.0},
        {"index": 3, "value": 1.0}, {"index": 4, "value": 0.5}, {"index": 5, "value": 0.0},
        {"index": 6, "value": 0}]})");
    Json::Value preset;
    preset["iKorroPreset"]["Fxs"].append(effect);
    preset["iKorroPreset"]["Fxs"].append(dual);
    preset["iKorroPreset"]["Fxs"].append(mix);
    EXPECT_EQ(path->getPresetJson(), preset) << path->getPresetJson().toStyledString();
    Json::Value wrapped;
    wrapped["Fx"] = effect;
    EXPECT_EQ(path->getFxJson({0, 0}), wrapped);
    EXPECT_EQ(path->getFxJson({1, 0})["Fx"], dual["SigPaths"][0]["Fxs"][0]);

    // Setting the link to 1.0 as a float has to come out as the integer 1, for the same reason of
    // type.
    mixer()->setParameterLocked(Mixer::kLink, 1.0f);
    EXPECT_EQ(path->getFxJson({0, 2})["Fx"]["Parameters"][6]["value"], Json::Value(1));

    EXPECT_EQ(path->getFxMidiJson({0, 0}), parse(R"({"power": {"control_number": -1, "automation_parameter": -1},
        "parameters": [{"control_number": -1, "automation_parameter": -1},
        {"control_number": 7, "automation_parameter": -1}, {"control_number": -1, "automation_parameter": 4}]})"));
    // A splitter has no power entry to bind a controller to, just its four parameters.
    const Json::Value splitterMidi = path->getFxMidiJson({0, 1});
    EXPECT_FALSE(splitterMidi.isMember("power"));
    EXPECT_EQ(splitterMidi["parameters"].size(), 4u);
    EXPECT_EQ(path->getFxMidiJson({0, 2})["parameters"].size(), 6u) << "the link is not offered to MIDI";

    // The list goes into the paths straight after the splitter, so section 1 row 0 stands ahead of
    // the mixer at section 0 row 2. The empty path adds no entry.
    EXPECT_EQ(path->getFxActiveStates(), parse(R"([{"index": {"section": 0, "row": 0}, "active": true},
        {"index": {"section": 0, "row": 1}, "active": true}, {"index": {"section": 1, "row": 0}, "active": true},
        {"index": {"section": 0, "row": 2}, "active": true}])"));

    // The on/off switch is type 1 wherever the effect has a parameter 32.
    ASSERT_TRUE(place({0, 3}, kFx));
    EXPECT_EQ(path->getFxJson({0, 3})["Fx"]["Parameters"][32]["type"], Json::Value(1));
    EXPECT_EQ(path->getFxJson({0, 3})["Fx"]["Parameters"][31]["type"], Json::Value(0));
}

TEST_F(SignalPath, AnEffectsReadOutIsCopiedWholeAndGivesItsFirstFloat) {
    ASSERT_TRUE(place({0, 0}, kReadOuts));
    // The second argument is a read-out kind here. Kind 0 fills two floats, 0.625 and -3.0, and
    // the first is returned; kind 1 has just 2 bytes, too few for a float, and so gives 0.
    EXPECT_EQ(path->getFxParameter({0, 0}, 0), 0.625f);
    EXPECT_EQ(path->getFxParameter({0, 0}, 1), 0.0f) << "shorter than a float";
    EXPECT_EQ(path->getFxParameter({0, 0}, 2), 0.0f) << "none of that kind";
    deco({0, 0})->setParameterLocked(4, 0.5f);
    // A value of 0.5 reads as 5.0, so the text is the effect's own display and not the stored
    // number printed out.
    EXPECT_EQ(path->getFxParameterText({0, 0}, 4), "5.0");
}

TEST_F(SignalPath, DualPathParametersGoToTheFirstMixerAndSplitter) {
    placeAmpBetweenTwo();
    // The output starts at 99 so that the -1 for no automation slot can only come from the call.
    int32_t id = 99;
    path->setDualPathParameter(0, 0.5f, id);
    EXPECT_EQ(id, -1) << "no dual path";
    path->toggleDualPath();
    ASSERT_NE(mixer(), nullptr);

    const char* texts[] = {"Set Ch1 gain", "Set Ch1 pan", "Set Ch1 delay", "Set Ch2 gain",
                           "Set Ch2 pan",  "Set Ch2 delay", "toggle link"};
    // For kinds 0 to 5 the kind is also the index of the mixer parameter: path 0's gain, pan and
    // delay, then path 1's. The link, kind 6, is a switch and is tested apart.
    for (int kind = 0; kind < 6; ++kind) {
        path->setDualPathParameter(kind, 0.25f, id);
        EXPECT_TRUE(log.contains(texts[kind]));
        EXPECT_FLOAT_EQ(mixer()->getParameterValue(kind), 0.25f) << kind;
    }
    // Slot 3 is tied to mixer parameter 1. Changing that parameter therefore reports 3, which
    // tells the caller which automation slot has to follow.
    mixer()->setAutomationSlot(3, 1);
    path->setDualPathParameter(1, 0.75f, id);
    EXPECT_EQ(id, 3);
    // The link turns on above one half: 0.51 links the gains, while exactly 0.5 unlinks them.
    path->setDualPathParameter(6, 0.51f, id);
    EXPECT_TRUE(log.contains("toggle link"));
    EXPECT_TRUE(splitter()->isGainLinked());
    path->setDualPathParameter(6, 0.5f, id);
    EXPECT_FALSE(splitter()->isGainLinked());
    EXPECT_EQ(id, -1);
    // These are the neighbours of the valid range 0 to 6; the output is still written, with -1.
    for (int kind : {-1, 7}) {
        id = 99;
        path->setDualPathParameter(kind, 1.0f, id);
        EXPECT_EQ(id, -1);
    }

    splitter()->setAutomationSlot(8, 2);
    path->setSplitterParameter(2, 0.6f, id);
    EXPECT_FLOAT_EQ(splitter()->getParameterValue(2), 0.6f);
    EXPECT_EQ(id, 8);
    // The splitter's parameters are 0 to 3, so 4 is the first index past them and reports no slot.
    path->setSplitterParameter(4, 0.6f, id);
    EXPECT_EQ(id, -1);

    struct Routing {
        int kind;
        bool path0, path1;
    };
    // Kind 1 leaves path 0 alone on, kind 2 path 1, and other values turn both on. A 2 stands
    // before the 0 and before the 5 so that path 0 is off each time and the call has something to
    // turn back on.
    for (const Routing r : {Routing{1, true, false}, Routing{2, false, true}, Routing{0, true, true},
                            Routing{2, false, true}, Routing{5, true, true}}) {
        path->setDualPathRouting(r.kind);
        EXPECT_EQ(splitter()->isPathEnabled(0), r.path0) << r.kind;
        EXPECT_EQ(splitter()->isPathEnabled(1), r.path1) << r.kind;
    }
}

TEST_F(SignalPath, TogglingTheDualPathSplitsAtTheAmpAndJoinsAgain) {
    path->toggleDualPath();
    EXPECT_TRUE(root().size() == 0 && splitter() == nullptr) << "no amp: nothing happens";
    placeAmpBetweenTwo();
    // The address of the decorator is kept to tell a moved node from a rebuilt one, first after
    // the split and again after the join.
    CFxMidiDeco* amp = deco({0, 1});

    path->toggleDualPath();
    EXPECT_EQ(top(), (std::vector<std::string>{kFx, "S", "M", kFx}));
    EXPECT_EQ(deco({1, 0}), amp) << "the amp moved whole";
    EXPECT_EQ(branch(2), (std::vector<std::string>{kAmp}));
    EXPECT_NE(deco({2, 0})->getDecorated(), amp->getDecorated()) << "a node of its own";
    EXPECT_TRUE(deco({2, 0})->isAmp());
    EXPECT_TRUE(splitter()->isActive() && mixer()->isActive() && deco({2, 0})->isActive());

    // Off: path 0's effects come back in order, path 1's and the dual path go.
    ASSERT_TRUE(place({1, 1}, kSmall));
    RemovalCounter watch;
    // The base class is named to pick the observer list of the node vector. The watcher is not
    // taken off again, because the toggle destroys the splitter and its list with it.
    splitter()->ObservableVector<AudioProcessor*>::addObserver(&watch);
    const std::weak_ptr<CFx> second = decorated({2, 0});
    path->toggleDualPath();
    EXPECT_EQ(top(), (std::vector<std::string>{kFx, kAmp, kSmall, kFx}));
    EXPECT_EQ(deco({0, 1}), amp);
    EXPECT_TRUE(watch.destroyed);
    // One owner left means that the decorator in path 1 has been destroyed and released its effect
    // node.
    EXPECT_EQ(second.use_count(), 1) << "only the pool holds path 1's node";

    // A selection inside what goes is cleared first.
    auto kinds = std::make_shared<KindRecorder>();
    flow().addSlotObserver(kinds);
    path->toggleDualPath();
    ASSERT_TRUE(path->selectFx({2, 0}));
    path->toggleDualPath();
    EXPECT_EQ(flow().getCurrentProcessor(), nullptr);
    EXPECT_EQ(kinds->kinds, (std::vector<int32_t>{1, 1})) << "the selection, then its clearing";
    path->toggleDualPath();
    // Path 0's nodes move back to the top level as they are, so a selected one is still the same
    // object after the join and stays selected.
    ASSERT_TRUE(path->selectFx({1, 0}));
    path->toggleDualPath();
    EXPECT_EQ(flow().getCurrentProcessor(), static_cast<AudioProcessor*>(amp)) << "path 0's effects stay";

    // A dual path whose path 0 is empty is still turned off.
    path->toggleDualPath();
    // The amp goes from path 0 to the front, giving [Amp, F, S, M, Small, F] with path 0 empty.
    // The next toggle has to remove the existing pair, not split again at the amp that now stands
    // ahead of it.
    ASSERT_TRUE(path->insertFxAt({1, 0}, {0, 0}));
    EXPECT_EQ(branch(1), std::vector<std::string>{});
    path->toggleDualPath();
    EXPECT_EQ(top(), (std::vector<std::string>{kAmp, kFx, kSmall, kFx}));
    EXPECT_EQ(splitter(), nullptr);
}

TEST_F(SignalPath, AmpAndNameTogglesReportWhatTheySwitched) {
    placeAmpBetweenTwo();
    path->toggleDualPath();
    // Builds one entry of the answer: the position of the switched node and its state after the
    // switch.
    auto entry = [](int section, int row, bool active) {
        Json::Value e;
        e["index"]["section"] = section;
        e["index"]["row"] = row;
        e["active"] = active;
        return e;
    };
    Json::Value expected(Json::arrayValue);
    expected.append(entry(1, 0, false));
    EXPECT_EQ(path->toggleAmp1(), expected) << "path 0 of the splitter, before any amp further on";
    Json::Value switched(Json::arrayValue);
    EXPECT_TRUE(path->toggleAmp2(switched));
    expected[0] = entry(2, 0, false);
    EXPECT_EQ(switched, expected);

    Json::Value filters(Json::arrayValue);
    filters.append(entry(0, 0, false));
    filters.append(entry(0, 3, false));
    // The chain is [F, S, M, F], so the name matches rows 0 and 3 of the top level, and both are
    // switched in one call.
    EXPECT_EQ(path->toggleFxByName(kFx), filters);
    EXPECT_EQ(path->toggleFxByName(kAmp), Json::Value(Json::arrayValue)) << "amps in the paths are left";

    // With path 0 empty the first amp further along the top level counts.
    ASSERT_TRUE(path->insertFxAt({1, 0}, {0, 3}));
    // Row 3 is just behind the mixer. The amp was switched off at the start of the test and kept
    // that state through the move, so this toggle turns it on.
    expected[0] = entry(0, 3, true);
    EXPECT_EQ(path->toggleAmp1(), expected);
    path->toggleDualPath();
    EXPECT_FALSE(path->toggleAmp2(switched)) << "no dual path";
}

TEST_F(SignalPath, InsertTakesTheNodeOutWholeAndKeepsTheDualPathTogether) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(place({0, i}, i == 1 ? kAmp : kFx));
    CFxMidiDeco* first = deco({0, 0});
    deco({0, 2})->getDecorated()->setParameterLocked(0, 0.5f);
    // The false is no failure: the result says whether the dual path changed shape, and the next
    // line finds the node in its new place.
    EXPECT_FALSE(path->moveFx({0, 0}, {0, 2})) << "a swap: no change of the dual path's shape";
    EXPECT_EQ(deco({0, 2}), first);
    // The chain is [third, Amp, first]. Taking row 2 out and putting it in at row 1 gives [third,
    // first, Amp]; a swap with the amp would give the same names, so the test looks at the node's
    // address as well.
    EXPECT_TRUE(path->insertFxAt({0, 2}, {0, 1}));
    EXPECT_EQ(deco({0, 1}), first) << "taken out and put in, not swapped";
    EXPECT_EQ(top(), (std::vector<std::string>{kFx, kFx, kAmp}));

    path->toggleDualPath();  // [F, F, S(Amp; Amp), M]
    ASSERT_EQ(top(), (std::vector<std::string>{kFx, kFx, "S", "M"}));
    EXPECT_FALSE(path->insertFxAt({0, 2}, {0, 0})) << "the splitter is no source";
    EXPECT_FALSE(path->insertFxAt({0, 3}, {0, 0})) << "nor the mixer";
    EXPECT_FALSE(path->insertFxAt({1, 0}, {0, 3})) << "between the splitter and its mixer";
    // Target rows count after the node has been taken out. Without row 0 the chain is [F, S, M],
    // and row 2 there lies between the splitter and the mixer.
    EXPECT_FALSE(path->insertFxAt({0, 0}, {0, 2})) << "also counted once the node is out";
    EXPECT_FALSE(path->insertFxAt({0, 0}, {0, 9}));
    EXPECT_EQ(top(), (std::vector<std::string>{kFx, kFx, "S", "M"})) << "nothing taken out";
    EXPECT_TRUE(path->insertFxAt({0, 0}, {2, 1}));
    EXPECT_EQ(branch(2), (std::vector<std::string>{kAmp, kFx}));
    // The chain is now [F, S, M]. Taking row 0 out leaves two nodes, so row 3 is out of range
    // while row 2, tried next, is the end and allowed.
    EXPECT_FALSE(path->insertFxAt({0, 0}, {0, 3})) << "past the end once it is out";
    EXPECT_TRUE(path->insertFxAt({0, 0}, {0, 2}));
    EXPECT_EQ(top(), (std::vector<std::string>{"S", "M", kFx}));
}

TEST_F(SignalPath, RemovalTellsTheObserversAndTakesTheWholeDualPath) {
    placeAmpBetweenTwo();
    auto kinds = std::make_shared<KindRecorder>();
    flow().addSlotObserver(kinds);
    RemovalCounter removals;
    root().addObserver(&removals);
    ASSERT_TRUE(path->selectFx({0, 0}));
    // Drops the entry made by the selection itself, so that what follows comes from the removal
    // alone.
    kinds->kinds.clear();
    EXPECT_TRUE(path->removeFxAt({0, 0}));
    EXPECT_EQ(removals.removed, 1);
    EXPECT_EQ(flow().getCurrentProcessor(), nullptr);
    EXPECT_EQ(kinds->kinds, std::vector<int32_t>{1}) << "the selection is cleared first";

    path->toggleDualPath();  // [S(Amp; Amp), M, F]
    ASSERT_TRUE(path->selectFx({2, 0}));
    EXPECT_FALSE(path->removeFxAt({0, 1})) << "the mixer alone";
    EXPECT_FALSE(path->removeFxAt({0, 7}));
    removals.removed = 0;
    kinds->kinds.clear();
    EXPECT_TRUE(path->removeFxAt({0, 0}));
    EXPECT_EQ(top(), (std::vector<std::string>{kFx}));
    // The counter watches the top level only, so the amps inside the two paths do not add to the
    // number.
    EXPECT_EQ(removals.removed, 2) << "splitter and mixer";
    EXPECT_EQ(kinds->kinds, std::vector<int32_t>{1});
    EXPECT_EQ(flow().getCurrentProcessor(), nullptr);
    // The counter is a local and goes before the path does, so it has to be taken off the list
    // while both exist.
    root().removeObserver(&removals);
}

TEST_F(SignalPath, PlacingMakesAnActiveNodeWithAUniqueIdOrTakesTheOldOnesPlace) {
    ASSERT_TRUE(place({0, 0}, kFx));
    ASSERT_TRUE(place({0, 0}, kSmall));
    EXPECT_EQ(top(), (std::vector<std::string>{kSmall, kFx}));
    EXPECT_TRUE(zorv::test::isUuidText(deco({0, 0})->getText())) << deco({0, 0})->getText();
    EXPECT_NE(deco({0, 0})->getText(), deco({0, 1})->getText());
    EXPECT_TRUE(deco({0, 0})->isActive() && deco({0, 1})->isActive());
    EXPECT_FALSE(deco({0, 0})->isAmp());

    // With replace: the old node's state, its selection, and it goes.
    path->deactivateFx({0, 1});
    ASSERT_TRUE(path->selectFx({0, 1}));
    const std::weak_ptr<CFx> old = decorated({0, 1});
    ASSERT_TRUE(place({0, 1}, kAmp, true));
    EXPECT_EQ(top(), (std::vector<std::string>{kSmall, kAmp}));
    EXPECT_FALSE(deco({0, 1})->isActive());
    EXPECT_TRUE(deco({0, 1})->isAmp());
    EXPECT_EQ(flow().getCurrentProcessor(), static_cast<AudioProcessor*>(deco({0, 1})));
    EXPECT_EQ(old.use_count(), 1) << "the replaced node was destroyed; only the pool holds its effect node";

    // Nothing that cannot be placed changes the path.
    FxDescriptor unmade(L"zorv.unmade");
    unmade.setProvider(&flow().getDescriptorManager());
    flow().getDescriptorManager().registerFxDescriptor(&unmade);
    for (const char* id : {"no.such.effect", "ZorvAmp", "ZorvDistortion", "zorv.unmade"}) {
        log.clear();
        EXPECT_FALSE(place({0, 0}, id)) << id;
        EXPECT_TRUE(log.contains(id)) << id;
    }
    // The descriptor is a local whose address the manager was given, so it is unregistered before
    // it goes out of scope.
    flow().getDescriptorManager().unregisterFxDescriptor(&unmade);
    EXPECT_FALSE(place({0, 3}, kFx)) << "past the end";
    // Row 2 is the end of a two-node chain: a valid place to insert, but with no node there to
    // replace.
    EXPECT_FALSE(place({0, 2}, kFx, true)) << "nothing to replace";
    EXPECT_FALSE(place({4, 0}, kFx));
    EXPECT_EQ(top(), (std::vector<std::string>{kSmall, kAmp}));

    path->toggleDualPath();  // [X, S, M]
    EXPECT_FALSE(place({0, 1}, kFx, true)) << "the splitter is not replaced";
    EXPECT_FALSE(place({0, 2}, kFx, true)) << "nor the mixer";
    EXPECT_FALSE(place({0, 2}, kFx)) << "nothing goes between them";
    EXPECT_TRUE(place({2, 1}, kFx));
    EXPECT_TRUE(place({0, 3}, kFx));
    EXPECT_EQ(top(), (std::vector<std::string>{kSmall, "S", "M", kFx}));
}

class PresetFiles : public SignalPath {
protected:
    PresetFiles() {
        // The path asks the factory for its helper, and each one made reports into the fixture's
        // log, where the tests read it.
        path->setPresetHelperFactory([this] { return std::make_unique<FakeHelper>(helper); });
    }
    std::string file(const char* name) { return (documents.path() / name).string(); }
    HelperLog helper;
};

TEST_F(PresetFiles, SavingWritesTheEnvelopeAroundTheHelpersEffects) {
    ASSERT_TRUE(path->savePresetFile(file("My.Preset"), "My Sound", "1.5"));
    EXPECT_EQ(helper.manager, &flow().getDescriptorManager());
    EXPECT_EQ(helper.flow, &flow());
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(file("My.Preset").c_str()));
    const TiXmlDeclaration* declaration = document.FirstChild()->ToDeclaration();
    ASSERT_NE(declaration, nullptr);
    EXPECT_STREQ(declaration->Version(), "1.0");
    EXPECT_STREQ(declaration->Encoding(), "UTF-8");
    const TiXmlElement* preset = document.RootElement();
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(preset->Value(), "iKorroPreset");
    const char* order[] = {"name", "description", "category", "version"};
    const char* values[] = {"My Sound", "", "", "1.5"};
    int i = 0;
    // TinyXML gives attributes in document order, so this checks their sequence as well as their
    // values. The ASSERT keeps the index inside the two arrays, and the count after the loop
    // catches an attribute that was left out.
    for (const TiXmlAttribute* a = preset->FirstAttribute(); a; a = a->Next(), ++i) {
        ASSERT_LT(i, 4);
        EXPECT_STREQ(a->Name(), order[i]);
        EXPECT_STREQ(a->Value(), values[i]);
    }
    EXPECT_EQ(i, 4);
    const TiXmlElement* fxs = preset->FirstChildElement("Fxs");
    ASSERT_NE(fxs, nullptr);
    EXPECT_STREQ(fxs->FirstChildElement("Fx")->Attribute("descriptor"), "Dummy");
}

TEST_F(PresetFiles, AFailedSaveLeavesTheOldFile) {
    const std::string target = file("Old.Preset");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the save is tried.
    std::ofstream(target) << "<old/>";
    helper.writesNothing = true;
    EXPECT_FALSE(path->savePresetFile(target, "n", "1.5"));
    helper.writesNothing = false;
    // A directory that is not empty can be neither opened as a file nor replaced by one, which
    // makes the write itself fail. The next case fails because the parent folder does not exist.
    fs::create_directories(documents.path() / "occupied" / "x");
    EXPECT_FALSE(path->savePresetFile(file("occupied"), "n", "1.5"));
    EXPECT_FALSE(path->savePresetFile(file("missing/Folder.Preset"), "n", "1.5"));
    EXPECT_TRUE(log.contains("Cannot save the xml file to path"));
    EXPECT_EQ(contentsOf(target), "<old/>");
}

TEST_F(PresetFiles, LoadingBindsTheHelperAndRefusesFilesItCannotRead) {
    const std::string good = file("Good.Preset");
    std::ofstream(good) << R"(<?xml version="1.0" encoding="UTF-8" ?><iKorroPreset name="x"><Fxs/></iKorroPreset>)";
    EXPECT_TRUE(path->loadPresetFile(good));
    EXPECT_EQ(helper.loaded, std::vector<std::string>{good});
    EXPECT_EQ(helper.manager, &flow().getDescriptorManager());
    EXPECT_EQ(helper.flow, &flow());
    // With the same readable file, the answer now depends on the helper alone: its refusal is
    // passed on.
    helper.answer = false;
    EXPECT_FALSE(path->loadPresetFile(good));

    // Cut off in the middle of a tag, so there is a root element but the XML is not complete. The
    // other files hold no element at all or no bytes.
    std::ofstream(file("Cut.Preset")) << R"(<?xml version="1.0" ?><iKorroPreset name="x"><Fxs><Fx descr)";
    std::ofstream(file("Text.Preset")) << "just words";
    std::ofstream(file("Empty.Preset")).close();
    helper.loaded.clear();
    for (const char* name : {"Missing.Preset", "Cut.Preset", "Text.Preset", "Empty.Preset"}) {
        log.clear();
        EXPECT_FALSE(path->loadPresetFile(file(name))) << name;
        EXPECT_TRUE(log.contains(file(name))) << name;
    }
    EXPECT_TRUE(helper.loaded.empty()) << "nothing handed on";
}

TEST_F(SignalPath, WithoutAPresetHelperLoadAndSaveSayNo) {
    const std::string target = (documents.path() / "A.Preset").string();
    EXPECT_FALSE(path->savePresetFile(target, "n", "1.5"));
    EXPECT_FALSE(fs::exists(target));
    // The file is well-formed XML, so the refusal to load comes from the lack of a helper and not
    // from the content.
    std::ofstream(target) << "<iKorroPreset/>";
    EXPECT_FALSE(path->loadPresetFile(target));
    // One message from the save and one from the load.
    EXPECT_EQ(log.count("No preset"), 2);
}

TEST_F(SignalPath, AutomationOperationsReachTheSoundFlow) {
    ASSERT_TRUE(place({0, 0}, kFx));
    ASSERT_TRUE(place({0, 1}, kSmall));
    deco({0, 1})->setParameterLocked(2, 0.4f);
    EXPECT_TRUE(path->assignAutomationId({0, 1}, 2, 5));
    // An automation id belongs to one parameter in the whole path, so an id in use on another node
    // is refused and its first owner keeps it.
    EXPECT_FALSE(path->assignAutomationId({0, 0}, 1, 5)) << "5 is taken";
    EXPECT_EQ(deco({0, 1})->getAutomationSlot(5), 2);
    EXPECT_EQ(path->findAutomationId({0, 1}, 2), 5);
    EXPECT_TRUE(path->hasAutomationId(5));
    EXPECT_FLOAT_EQ(path->getAutomationValue(5), 0.4f);
    EXPECT_EQ(path->getAutomationParameterName(5), "2");

    std::vector<float> heard;
    auto callback = [&](SPIndex, int32_t, float value) { heard.push_back(value); };
    // Starts as true so that the false below has to be written by the call.
    bool handled = true;
    path->setAutomationValue(5, 0.9f, callback, handled);
    EXPECT_FALSE(handled);
    EXPECT_FLOAT_EQ(deco({0, 1})->getParameterValue(2), 0.9f);
    ASSERT_TRUE(path->setFxMidiControl({0, 0}, 3, 21));
    // The full controller value 127 maps to the parameter value 1.0. Automation and MIDI report
    // through the same callback, hence the two values in order of the calls.
    path->applyMidiControlChange(21, 127, callback);
    EXPECT_FLOAT_EQ(deco({0, 0})->getParameterValue(3), 1.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.9f, 1.0f}));
    path->removeAutomationId(5);
    EXPECT_FALSE(path->hasAutomationId(5));
}

// --- construction: the old product data folder ------------------------------------------

struct ProductFolderCase {
    const char* name;
    bool productFolder;
    bool presets;
    const char* versionText;  // null: no version.id
    bool moved;
    // Makes a directory named version.id, which exists but cannot be read as a text file. The
    // default lets the other cases leave this field out.
    bool versionUnreadable = false;
};

class ProductFolderAtStart : public testing::TestWithParam<ProductFolderCase> {};

TEST_P(ProductFolderAtStart, MovesOnlyAnEarlierPresetLibraryAside) {
    const ProductFolderCase& c = GetParam();
    TempDocumentsFolder documents;
    RegistryScope registry{pathRegistry()};
    const fs::path product = documents.path() / "ZORV_FX";
    if (c.productFolder) {
        fs::create_directories(product / "GlobalPresets" / "MyAmp");
        // A user file outside Presets serves as a marker: finding it in the backup shows that the
        // whole folder was moved, and finding it in the old place shows that nothing was.
        std::ofstream(product / "GlobalPresets" / "MyAmp" / "meta.json") << "{}";
    }
    if (c.presets) {
        fs::create_directories(product / "Presets");
        if (c.versionText)
            std::ofstream(product / "Presets" / "version.id") << c.versionText;
        if (c.versionUnreadable)
            fs::create_directories(product / "Presets" / "version.id");
    }
    // The capture begins just before the path is built. The path lives for one pair of braces,
    // since the constructor does the work under test and what it leaves on disk is examined
    // afterwards.
    LogCapture log;
    { VeskSigPathImpl path; }

    std::vector<fs::path> backups;
    // A match of rfind at position 0 means that the name starts with the prefix. The rest of the
    // name is a UUID, so the folder can only be found by listing.
    for (const auto& entry : fs::directory_iterator(documents.path()))
        if (entry.path().filename().string().rfind("ZORV_FX_BACKUP-", 0) == 0)
            backups.push_back(entry.path());
    if (!c.moved) {
        EXPECT_TRUE(backups.empty());
        // Covers both unmoved situations: the marker is still there if the case made it, and was
        // not invented if the case did not.
        EXPECT_EQ(fs::exists(product / "GlobalPresets" / "MyAmp" / "meta.json"), c.productFolder);
        return;
    }
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].filename().string();
    EXPECT_EQ(name.rfind("ZORV_FX_BACKUP-", 0), 0u);
    EXPECT_TRUE(zorv::test::isUuidText(name.substr(std::string("ZORV_FX_BACKUP-").size()))) << name;
    EXPECT_TRUE(fs::exists(backups[0] / "GlobalPresets" / "MyAmp" / "meta.json")) << "moved whole";
    EXPECT_TRUE(fs::is_directory(backups[0] / "Presets"));
    EXPECT_FALSE(fs::exists(product / "Presets"));
    EXPECT_TRUE(log.contains("Moved the earlier product data folder"));
}

// The decision hangs on Presets and its version.id. Presets without that file, or with other text
// such as 1.0, marks an earlier library and is moved; the known id keeps the folder in place, even
// with a newline behind it. A version.id that exists but cannot be read also keeps it, as nothing
// proves the library old. Without Presets there is nothing to judge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductFolderAtStart,
    testing::Values(ProductFolderCase{"NoProductFolder", false, false, nullptr, false},
                    ProductFolderCase{"UserFilesWithoutPresets", true, false, nullptr, false},
                    ProductFolderCase{"CurrentLibrary", true, true, "AC547286-F177-447D-9E7F-E0BE0E4F40F5\n", false},
                    ProductFolderCase{"PresetsWithoutVersion", true, true, nullptr, true},
                    ProductFolderCase{"VersionWithoutMarker", true, true, "1.0", true},
                    ProductFolderCase{"VersionUnreadable", true, true, nullptr, false, true}),
    [](const testing::TestParamInfo<ProductFolderCase>& info) { return std::string(info.param.name); });

TEST(ProductFolderAtStart, AFolderThatCannotBeMovedStays) {
    // The superuser may rename inside a read-only folder, so the refusal this test needs would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDocumentsFolder documents;
    RegistryScope registry{pathRegistry()};
    const fs::path presets = documents.path() / "ZORV_FX" / "Presets";
    fs::create_directories(presets);
    // This text is not the current id, so a move is tried and has to fail on the folder's
    // permissions.
    std::ofstream(presets / "version.id") << "old";
    ::chmod(documents.path().c_str(), 0555);
    // Renaming an entry needs write permission on the folder around it, which mode 0555 takes
    // away. The mode is restored before the checks, so the folder can be changed again whatever
    // they find.
    LogCapture log;
    { VeskSigPathImpl path; }
    ::chmod(documents.path().c_str(), 0755);
    EXPECT_TRUE(log.contains("left in place"));
    EXPECT_TRUE(fs::exists(presets / "version.id"));
}

TEST(ProductFolderAtStart, TheFactoryAppModelIsCopiedInWhenTheUserHasNone) {
    TempDocumentsFolder documents;
    RegistryScope registry{pathRegistry()};
    // The install folder is shared by the whole test run, unlike the documents folder, which
    // belongs to this test.
    const fs::path factory = fs::path(TempInstallFolder::path()) / "HTML" / "FactoryDefaultLocalPresets";
    const fs::path user = documents.path() / "ZORV_FX" / "appModel_0.json";
    { VeskSigPathImpl path; }
    EXPECT_FALSE(fs::exists(user)) << "no factory file, nothing made";

    fs::create_directories(factory);
    std::ofstream(factory / "appModel_0.json") << R"({"factory": true})";
    { VeskSigPathImpl path; }
    EXPECT_EQ(contentsOf(user), R"({"factory": true})");
    // The user's text differs from the factory's, so a third start that copied again would be
    // noticed.
    std::ofstream(user) << R"({"mine": true})";
    { VeskSigPathImpl path; }
    EXPECT_EQ(contentsOf(user), R"({"mine": true})") << "never overwritten";
    // Taken away again so that paths built by later tests find no factory file in the shared
    // install folder.
    fs::remove_all(factory);
}

}  // namespace
