/*
 * Checks that a model holding an ordered collection of effect blocks keeps a signal path in step
 * with it. JSON is loaded into the model, the model fills its collection, and each collection
 * change reaches the path as an insert, a remove or an exchange. Most tests use a recording path
 * and compare its calls, while the final one runs audio through the processor's own path and
 * tracks when effect instances die. Blocks are created by id from the effect registry, so a
 * registry scope has to be in place before a chain is built.
 */
#include "import/zorv_integration/SigPath/SigPathModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/fxDummy.h"
#include "import/zorv_integration/SigPath/BlockModel.h"
#include "import/zorv_integration/SigPath/NullSigPath.h"
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/SigPathImpl.h"
#include "tests/import/QzModel/TestModels.h"
#include "tests/support/RecordingSigPath.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/juce/LogCapture.h"

using qz::zorv::BlockImpl;
using qz::zorv::IBlock;
using zorv::test::LogCapture;
using zorv::test::parseJson;
using zorv::test::Recorder;
using zorv::test::RecordingSigPath;

namespace {

const char kListener = 'l';
// Listeners are identified by address, so one object with a fixed address is enough to add them
// and later remove them all with offAll.
const void* const listenerId = &kListener;

// The pass-through under every id the chains of these tests use.
DSPLib::FxRegistry chainRegistry() {
    // The id zorv.nothing is not registered, which the failing loads below depend on. The
    // tone-matching id has to be here because a load adds that block when the JSON lacks it.
    DSPLib::FxRegistry registry(DSPLib::FxRegistry::Check::none);
    for (const char* id : {"zorv.preamp", "zorv.tonestack", "zorv.cab", "zorv.toneMatching", "zorv.zdeq", "ZD.EQ",
                           "ZD.PreDist", "ZD.Power", "zorv.power"})
        registry.add<fxDummy>(id);
    return registry;
}

// Two blocks are marked as selected, so the tests can show that the first one, the tone stack,
// wins. There is no tone-matching block, so loading these three items gives four blocks. The
// values are exact in binary, which lets them survive a round trip unchanged.
const char kChain[] = R"({"blocks": {"items": [
    {"id": "zorv.preamp", "name": "Pre", "isActive": true, "selected": "false",
     "params": [{"id": 0, "value": 0.25}, {"id": 1, "value": 0.5}]},
    {"id": "zorv.tonestack", "name": "Tone", "isActive": false, "selected": "true",
     "params": [{"id": 0, "value": 0.75}]},
    {"id": "zorv.cab", "name": "Cab", "isActive": true, "selected": "true", "params": [{"id": 2, "value": 0.125}]}]}})";

class SigPathModels : public testing::Test {
protected:
    SigPathModels() { model->setSigPath(&path); }

    // The effect ids of the blocks in the fake path, in order.
    std::vector<std::string> pathIds() const {
        std::vector<std::string> ids;
        for (IBlock* block : path.blocks)
            ids.push_back(block != nullptr ? block->getId() : "(null)");
        return ids;
    }
    // The path holds exactly the model's blocks, index for index.
    void expectInStep() {
        // ASSERT_EQ leaves only this helper, so a wrong count skips the loop below while the
        // calling test goes on.
        ASSERT_EQ(path.blockCount(), model->getBlockCount());
        for (int i = 0; i < model->getBlockCount(); ++i)
            EXPECT_EQ(path.blockAt(i), model->getBlockAt(i)->getSigPathImpl()) << i;
    }

    // The order of these members matters. The registry is in place before the model exists, and
    // the model, declared last, is destroyed first, while the path it still takes its blocks out
    // of is alive.
    zorv::test::RegistryScope registry{chainRegistry()};
    LogCapture log;
    RecordingSigPath path;
    std::unique_ptr<SigPathModel> model = makeModel<SigPathModel>();
};

QzVariantPtr blockItem(const char* id) { return makeModelVariant(createBlockModel(id)); }

}  // namespace

// --- the collection mirrored onto the path --------------------------------------------------

TEST_F(SigPathModels, CollectionChangesReachThePathAtTheSameIndexes) {
    // The chain goes from preamp to cab, preamp, then cab, preamp, tonestack. The exchange makes
    // it tonestack, preamp, cab, and removing index 1 leaves tonestack, cab. An append reaches the
    // path as an insert at the end, hence insert 0 for the first and insert 2 for the last.
    QzCollection& blocks = *model->getBlocks();
    blocks.append(blockItem("zorv.preamp"));
    blocks.insertAt(blockItem("zorv.cab"), 0);
    blocks.append(blockItem("zorv.tonestack"));
    blocks.exchange(0, 2);
    blocks.removeAt(1);
    EXPECT_EQ(path.summary(), (std::vector<std::string>{"insert 0", "insert 0", "insert 2", "exchange 0 2", "remove 1"}));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"zorv.tonestack", "zorv.cab"}));
    expectInStep();
    EXPECT_TRUE(log.contains("on block zorv.cab added"));

    model->exchangeBlocks(0, 1);
    EXPECT_EQ(path.summary().back(), "exchange 0 1");
    expectInStep();
}

TEST_F(SigPathModels, ResetTakesTheBlocksOutAndStartsAFreshCollection) {
    model->fromJson(parseJson(kChain));
    QzCollection* before = model->getBlocks();
    path.calls.clear();
    model->reset();
    // Blocks leave from the last to the first, so the indexes of those still waiting stay valid.
    EXPECT_EQ(path.summary(), (std::vector<std::string>{"remove 3", "remove 2", "remove 1", "remove 0"}));
    EXPECT_TRUE(path.blocks.empty());
    EXPECT_NE(model->getBlocks(), before);
    EXPECT_EQ(model->getBlockCount(), 0);
    // A reset also detaches the model from its path, so a caller that wants to go on using the
    // path must set it again.
    EXPECT_EQ(model->getSigPath(), &qz::zorv::nullSigPath());

    // The fresh collection is followed too, now onto the do-nothing path.
    model->getBlocks()->append(blockItem("zorv.cab"));
    // Still the four removals: the append went to the collection but not to the old path. Setting
    // the path again then inserts the block that is already there.
    EXPECT_EQ(path.calls.size(), 4u);
    model->setSigPath(&path);
    EXPECT_EQ(path.summary().back(), "insert 0");
    expectInStep();
}

TEST_F(SigPathModels, WithoutAPathOnlyTheCollectionChanges) {
    auto alone = makeModel<SigPathModel>();
    // A null path is replaced by the shared do-nothing one, so the model can make the same calls
    // with or without a real path.
    alone->setSigPath(nullptr);
    EXPECT_EQ(alone->getSigPath(), &qz::zorv::nullSigPath());
    alone->getBlocks()->append(blockItem("zorv.cab"));
    alone->getBlocks()->append(blockItem("zorv.preamp"));
    alone->exchangeBlocks(0, 1);
    alone->getBlocks()->removeAt(0);
    // The chain was cab, preamp, then preamp, cab after the exchange, so removing index 0 leaves
    // the cab.
    EXPECT_EQ(alone->getBlockCount(), 1);
    EXPECT_EQ(alone->getBlockAt(0)->getString("id"), "zorv.cab");

    qz::zorv::NullSigPath& none = qz::zorv::nullSigPath();
    EXPECT_EQ(none.blockCount(), 0);
    EXPECT_EQ(none.blockAt(0), nullptr);
    none.insertBlock(alone->getBlockAt(0)->getSigPathImpl(), 0);
    EXPECT_EQ(none.blockCount(), 0);
}

TEST_F(SigPathModels, SetSigPathMovesTheBlocksInOrder) {
    model->fromJson(parseJson(kChain));
    RecordingSigPath other;
    path.calls.clear();
    // The old path is emptied from the end, then the new one is filled from index 0 up. The very
    // same block objects move; none is built again.
    model->setSigPath(&other);
    EXPECT_EQ(path.summary(), (std::vector<std::string>{"remove 3", "remove 2", "remove 1", "remove 0"}));
    EXPECT_EQ(other.summary(), (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "insert 3"}));
    for (int i = 0; i < model->getBlockCount(); ++i)
        EXPECT_EQ(other.blockAt(i), model->getBlockAt(i)->getSigPathImpl());
    // The local path dies at the end of this test, before the fixture's model does. Detaching it
    // here keeps the model from removing blocks from a destroyed path.
    model->setSigPath(nullptr);
    EXPECT_TRUE(other.blocks.empty());
    EXPECT_EQ(model->getSigPath(), &qz::zorv::nullSigPath());
}

TEST_F(SigPathModels, Lookups) {
    model->fromJson(parseJson(kChain));
    // An index below zero or equal to the count gives a null pointer, so callers may probe without
    // checking the range first.
    EXPECT_EQ(model->getBlockAt(-1), nullptr);
    EXPECT_EQ(model->getBlockAt(model->getBlockCount()), nullptr);
    EXPECT_EQ(model->getBlockAt(1)->getString("id"), "zorv.tonestack");
    EXPECT_EQ(model->findBlockById("zorv.cab"), model->getBlockAt(2));
    EXPECT_EQ(model->findBlockById("zorv.nothing"), nullptr);
    model->getBlocks()->append(blockItem("zorv.cab"));
    EXPECT_EQ(model->findBlockById("zorv.cab"), model->getBlockAt(2)) << "the first match";
}

// --- JSON -----------------------------------------------------------------------------------

TEST_F(SigPathModels, LoadBuildsEveryBlockThenSwapsThemIn) {
    model->fromJson(parseJson(R"({"blocks": {"items": [{"id": "zorv.cab"}, {"id": "zorv.power"}]}})"));
    // Two blocks from the JSON plus the added tone-matching block.
    ASSERT_EQ(model->getBlockCount(), 3);
    path.calls.clear();
    Recorder recorder;
    model->on("didDeserializeJson", listenerId, recorder.callback());
    model->onChange("selBlock", listenerId, recorder.callback());
    // These listeners sit on the collection itself, and a load keeps that collection and changes
    // its contents, unlike reset, which makes a new one.
    model->getBlocks()->on("add", listenerId, recorder.callback());
    model->getBlocks()->on("remove", listenerId, recorder.callback());

    model->fromJson(parseJson(kChain));
    // A load takes the old blocks out from the front, so each removal is at index 0, and only then
    // inserts the new ones in order.
    EXPECT_EQ(path.summary(), (std::vector<std::string>{"remove 0", "remove 0", "remove 0", "insert 0", "insert 1",
                                                        "insert 2", "insert 3"}));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"zorv.preamp", "zorv.tonestack", "zorv.cab", "zorv.toneMatching"}));
    expectInStep();

    // Each block arrives with its parameters and switch already set.
    const std::vector<RecordingSigPath::Call> inserts(path.calls.begin() + 3, path.calls.end());
    EXPECT_FLOAT_EQ(inserts[0].parameters[0], 0.25f);
    EXPECT_FLOAT_EQ(inserts[0].parameters[1], 0.5f);
    EXPECT_TRUE(inserts[0].active);
    EXPECT_FLOAT_EQ(inserts[1].parameters[0], 0.75f);
    EXPECT_FALSE(inserts[1].active);
    // The cab's only parameter has id 2 and lands in slot 2: values are placed by id, not by their
    // position in the JSON array.
    EXPECT_FLOAT_EQ(inserts[2].parameters[2], 0.125f);

    // The added tone-matching block: last, off, its command at 0, its
    // selection the text "false" (the bool in its JSON does not take).
    BlockModel* matching = model->getBlockAt(3);
    EXPECT_EQ(matching->getString("id"), "zorv.toneMatching");
    EXPECT_FALSE(matching->isActive());
    EXPECT_EQ(matching->getParamValue(0), 0.0f);
    EXPECT_EQ(matching->getString("selected"), "false");
    EXPECT_EQ(matching->getString("name"), "");

    EXPECT_EQ(model->getString("selBlock"), "zorv.tonestack");
    EXPECT_TRUE(log.contains("found selected block zorv.tonestack"));
    ASSERT_FALSE(recorder.seen.empty());
    // The event must come once and after all others, so that a listener sees the finished chain.
    EXPECT_EQ(recorder.seen.back().name, "didDeserializeJson");
    int raised = 0;
    for (const auto& event : recorder.seen)
        raised += event.name == "didDeserializeJson" ? 1 : 0;
    EXPECT_EQ(raised, 1);
}

TEST_F(SigPathModels, ToneMatchingIsAddedOnlyWhenMissing) {
    // A tone-matching block that is already in the JSON keeps its place, here index 0, and no
    // second one is added.
    model->fromJson(parseJson(R"({"blocks": {"items": [{"id": "zorv.toneMatching"}, {"id": "zorv.cab"}]}})"));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"zorv.toneMatching", "zorv.cab"}));
    // An empty items array is a valid chain, not an error, and ends up with the added block alone.
    // With nothing selected, selBlock has no value.
    model->fromJson(parseJson(R"({"blocks": {"items": []}})"));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"zorv.toneMatching"}));
    EXPECT_FALSE(model->get("selBlock"));
}

TEST_F(SigPathModels, APreDistortionChainUsesTheMappedEffectIds) {
    // The mapping depends on the whole chain. With a predistortion block present, zorv.zdeq
    // becomes ZD.EQ; in the second chain, which has none, the same id stays as it is, and so does
    // zorv.power.
    model->fromJson(parseJson(R"({"blocks": {"items": [{"id": "zorv.predistortion"}, {"id": "zorv.zdeq"}]}})"));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"ZD.PreDist", "ZD.EQ", "zorv.toneMatching"}));
    model->fromJson(parseJson(R"({"blocks": {"items": [{"id": "zorv.zdeq"}, {"id": "zorv.power"}]}})"));
    EXPECT_EQ(pathIds(), (std::vector<std::string>{"zorv.zdeq", "zorv.power", "zorv.toneMatching"}));
}

TEST_F(SigPathModels, JsonRoundTripIsStable) {
    model->fromJson(parseJson(kChain));
    const Json::Value first = model->toJson();
    // The selection property selBlock is not written out; it is worked out again from the blocks
    // on load.
    ASSERT_EQ(first.getMemberNames(), (std::vector<std::string>{"blocks"}));
    ASSERT_EQ(first["blocks"].getMemberNames(), (std::vector<std::string>{"items"}));
    // The added tone-matching block is saved with the others, so loading this JSON again adds no
    // fifth block.
    EXPECT_EQ(first["blocks"]["items"].size(), 4u);

    // Declared before the copy, so that the copy is destroyed first and can still empty this path.
    RecordingSigPath other;
    auto copy = makeModel<SigPathModel>();
    copy->setSigPath(&other);
    copy->fromJson(first);
    EXPECT_EQ(copy->toJson(), first);
    model->fromJson(first);
    EXPECT_EQ(model->toJson(), first);
}

// A chain that cannot be read whole changes nothing: not the path, not the
// blocks, not their listeners, and raises nothing.
TEST_F(SigPathModels, AFailedLoadLeavesEverythingAsItWas) {
    struct Case {
        const char* json;
        const char* cause;
    };
    // Several rows begin with a good block and fail on the second. A load that swapped blocks in
    // while still reading would already have changed the chain by then, so these rows hold it to
    // building everything first.
    const Case cases[] = {
        {R"({"blocks": {"items": [{"id": "zorv.cab"}, {"id": "zorv.nothing"}]}})", "invalid block in json"},
        {R"({"blocks": {"items": [{"id": "zorv.predistortion"}, {"id": "zorv.nothing"}]}})",
         "invalid block zorv.nothing in json"},
        {R"({"blocks": {"items": [{"id": "zorv.cab"}, {"id": ""}]}})", "invalid block in json"},
        {R"({})", "no blocks in json"},
        {R"({"blocks": null})", "no blocks in json"},
        {R"([1, 2])", "no blocks in json"},
        {R"({"blocks": {"items": {"id": "zorv.cab"}}})", "no \"items\" array"},
        {R"({"blocks": 3})", "no \"items\" array"},
        {R"({"blocks": {"items": [{"id": "zorv.cab"}, {"id": 3}]}})", "block 1 in json has no text \"id\""},
        {R"({"blocks": {"items": [{"id": "zorv.cab"}, 7]}})", "block 1 in json has no text \"id\""},
    };
    model->fromJson(parseJson(kChain));
    const Json::Value before = model->toJson();
    // The pointers are kept to show that the same block objects survive, not just equal ones built
    // anew.
    std::vector<BlockModel*> held;
    for (int i = 0; i < model->getBlockCount(); ++i)
        held.push_back(model->getBlockAt(i));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        path.calls.clear();
        // Each cause must be logged exactly once per load, so messages from the previous row have
        // to go first.
        log.clear();
        Recorder recorder;
        model->on("didDeserializeJson", listenerId, recorder.callback());
        model->onChange("selBlock", listenerId, recorder.callback());
        model->getBlocks()->on("add", listenerId, recorder.callback());
        model->getBlocks()->on("remove", listenerId, recorder.callback());

        model->fromJson(parseJson(c.json));
        EXPECT_TRUE(path.calls.empty());
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_EQ(log.count(c.cause), 1);
        ASSERT_EQ(model->getBlockCount(), static_cast<int>(held.size()));
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(model->getBlockAt(static_cast<int>(i)), held[i]);
        EXPECT_EQ(model->toJson(), before);
        expectInStep();
        // The recorder ends with this pass of the loop, so its callbacks have to be taken off both
        // the model and the collection before then.
        model->offAll(listenerId);
        model->getBlocks()->offAll(listenerId);
    }
    // The model still follows its collection.
    model->exchangeBlocks(0, 1);
    EXPECT_EQ(path.summary(), (std::vector<std::string>{"exchange 0 1"}));
}

// --- end to end, with the processor's own path ----------------------------------------------

namespace {

// out = in x (1 + parameter 0), one stereo instance; counts its instances and
// notes one that dies while its block is still in the watched path.
class ScaleFx : public fxDummy {
public:
    ScaleFx() { ++made; }
    ~ScaleFx() override {
        ++destroyed;
        if (inPath.count(this) != 0)
            ++diedInPath;
    }
    // With two outputs a single instance handles both channels, so looking at instance 0 is enough
    // in WatchedPath.
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override {
        const float gain = 1.0f + getParameter(0);
        for (int32_t c = 0; c < block.channels; ++c)
            for (int32_t i = 0; i < block.frames; ++i)
                block.outputs[c][i] = block.inputs[c][i] * gain;
    }

    // The counters and the set are shared by all instances, so a test has to zero the counters
    // before it builds anything.
    static inline int made = 0;
    static inline int destroyed = 0;
    static inline int diedInPath = 0;
    static inline std::set<const IFxCommon*> inPath;
};

// The processor's amp-level path, noting which effects its blocks hold.
class WatchedPath : public qz::zorv::SigPathImpl {
public:
    void insertBlock(IBlock* block, int index) override {
        qz::zorv::SigPathImpl::insertBlock(block, index);
        if (auto* impl = dynamic_cast<BlockImpl*>(block))
            ScaleFx::inPath.insert(impl->getEffect()->getInstance(0));
    }
    void removeBlock(int index) override {
        // The instance is looked up before the base class removes the block, because afterwards
        // this index no longer leads to it.
        if (auto* impl = dynamic_cast<BlockImpl*>(blockAt(index)))
            ScaleFx::inPath.erase(impl->getEffect()->getInstance(0));
        qz::zorv::SigPathImpl::removeBlock(index);
    }
};

DSPLib::FxRegistry scaleRegistry() {
    DSPLib::FxRegistry registry(DSPLib::FxRegistry::Check::none);
    for (const char* id : {"zorv.preamp", "zorv.tonestack", "zorv.poweramp", "zorv.cab", "zorv.toneMatching"})
        registry.add<ScaleFx>(id);
    return registry;
}

// The gain of one block of a constant through the path.
float pathGain(WatchedPath& path) {
    std::vector<FloatBuffer> in(2), out(2);
    for (int c = 0; c < 2; ++c) {
        in[static_cast<size_t>(c)].resize(64);
        out[static_cast<size_t>(c)].resize(64);
        for (int i = 0; i < 64; ++i)
            in[static_cast<size_t>(c)][i] = 0.25f;
    }
    qz::audioprocessor::AudioBuffers buffers{2, in.data(), out.data(), nullptr};
    EXPECT_TRUE(path.process(buffers));
    EXPECT_EQ(out[1][63], out[0][63]);
    // The input is a constant 0.25, so dividing one output sample by it gives the product of the
    // gains of the blocks that are switched on.
    return out[0][63] / 0.25f;
}

}  // namespace

TEST(SigPathModelEndToEnd, BlocksEnterTheProcessorsPathAndLeaveItBeforeTheyDie) {
    zorv::test::RegistryScope registry{scaleRegistry()};
    LogCapture log;
    ScaleFx::made = ScaleFx::destroyed = ScaleFx::diedInPath = 0;
    WatchedPath path;
    // The format is set before any block arrives, and blocks are expected to take it over when
    // they enter the path.
    path.setAudioFormat({48000, 0, 2, 120.0});
    {
        // The inner scope ends the model's life before the path's, so the checks after it can look
        // at what the destructor left behind.
        auto model = makeModel<SigPathModel>();
        model->setSigPath(&path);
        model->fromJson(parseJson(R"({"blocks": {"items": [
            {"id": "zorv.preamp", "isActive": true, "params": [{"id": 0, "value": 1}]},
            {"id": "zorv.tonestack", "isActive": true, "params": [{"id": 0, "value": 2}]},
            {"id": "zorv.poweramp", "isActive": true, "params": [{"id": 0, "value": 0.5}]}]}})"));
        ASSERT_EQ(path.blockCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(path.blockAt(i), model->getBlockAt(i)->getSigPathImpl());
            const auto* block = dynamic_cast<BlockImpl*>(path.blockAt(i));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->getAudioFormat().sampleRate, 48000) << "the path's format";
        }
        // Parameters 1, 2 and 0.5 give gains of 2, 3 and 1.5, so 9 in all. The added tone-matching
        // block is off and contributes nothing.
        EXPECT_FLOAT_EQ(pathGain(path), 2.0f * 3.0f * 1.5f);
        const int firstChain = ScaleFx::made;

        // A reload replaces them: the old ones die, each once, out of the path.
        model->fromJson(parseJson(R"({"blocks": {"items": [
            {"id": "zorv.cab", "isActive": true, "params": [{"id": 0, "value": 3}]}]}})"));
        EXPECT_EQ(path.blockCount(), 2);
        // Equality matters here: every instance of the first chain is gone, and none of the new
        // chain, whose two blocks are still in use.
        EXPECT_EQ(ScaleFx::destroyed, firstChain);
        EXPECT_FLOAT_EQ(pathGain(path), 4.0f);

        model->reset();
        EXPECT_EQ(path.blockCount(), 0);
        EXPECT_EQ(ScaleFx::destroyed, ScaleFx::made);

        // The reset above let go of the path, so it has to be set again before the next load can
        // reach it.
        model->setSigPath(&path);
        model->fromJson(parseJson(R"({"blocks": {"items": [{"id": "zorv.cab"}]}})"));
        EXPECT_EQ(path.blockCount(), 2);
    }
    // Destroying the model empties the path first.
    EXPECT_EQ(path.blockCount(), 0);
    EXPECT_EQ(ScaleFx::destroyed, ScaleFx::made);
    // Stays at zero only if each block left the path before its effect was destroyed, on reload,
    // on reset and in the model's destructor.
    EXPECT_EQ(ScaleFx::diedInPath, 0);
    // Guards against the equal counts above holding merely because no effect was ever built.
    EXPECT_GT(ScaleFx::made, 0);
}
