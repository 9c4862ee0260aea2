/*
 * Checks the block model from three sides: how calls pass between model, listeners and block, how
 * the model is written to and read from JSON, and how the two factories build it from an id. Most
 * tests put a RecordingBlock behind the model, act on the model, and compare the calls the block
 * logged with an expected list, clearing that log first where earlier steps would blur it. The id
 * has to be set before writing JSON, because it decides the form of "params". Ownership is tracked
 * through a deletion counter, and the creation tests swap in a registry of dummy effects.
 */
#include "import/zorv_integration/SigPath/BlockModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/fxDummy.h"
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/SampleRateListeners.h"
#include "tests/import/QzModel/TestModels.h"
#include "tests/support/RecordingBlock.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::LogCapture;
using zorv::test::parseJson;
using zorv::test::Recorder;
using zorv::test::RecordingBlock;

namespace {

// Only the address is used: it is the token under which listeners are registered and later removed
// with offAll.
const char kListener = 'l';
const void* const listenerId = &kListener;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A block model driving a recording block of three parameters that the
// model owns.
class BlockModels : public testing::Test {
protected:
    // The body runs after the member initialisers, so the model and the counter are ready when the
    // block is attached.
    BlockModels() {
        block = new RecordingBlock(3, "zorv.recording", &deletions);
        model->attachBlock(block);
    }

    std::unique_ptr<BlockModel> model = makeModel<BlockModel>();
    // Not an owning pointer: the model deletes the block. After model->reset() that duty passes to
    // the test.
    RecordingBlock* block;
    int deletions = 0;
    LogCapture log;
};

}  // namespace

// --- reads and writes -----------------------------------------------------------------------

TEST_F(BlockModels, DefaultsAndTheIdAsClassName) {
    // A model without a block, so these answers are the stored defaults and not something a block
    // reported.
    auto fresh = makeModel<BlockModel>();
    EXPECT_FALSE(fresh->getBool("isActive"));
    EXPECT_EQ(fresh->getString("selected"), "false");
    EXPECT_EQ(fresh->getString("id"), "");
    EXPECT_EQ(fresh->getString("name"), "Untitled");
    EXPECT_EQ(fresh->className(), "");
    fresh->set("id", makeStringVariant("zorv.cab"));
    EXPECT_EQ(fresh->className(), "zorv.cab");
}

TEST_F(BlockModels, ParameterReadsAskTheBlockAndWritesTellItBeforeListeners) {
    block->parameters = {0.125f, 0.25f, 0.5f};
    const QzVariantPtr read = model->get("#2");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, QzVariant::Float);
    EXPECT_FLOAT_EQ(read->floatValue, 0.5f);
    EXPECT_FLOAT_EQ(model->getParamValue(1), 0.25f);
    EXPECT_EQ(model->getParamCount(), 3);
    EXPECT_EQ(model->getParamValueString(1), "text of 1");

    // Starts at a value that no parameter here takes, so a listener that never runs fails the
    // check below.
    float seenByListener = -1.0f;
    // The listener looks at the block itself. Finding 0.7 there, and not the earlier 0.5, proves
    // that the block was written before the event was raised.
    model->onChange("#2", listenerId, [&](std::string, const void*, const QzValueMap& args) {
        seenByListener = block->parameters[2];
        EXPECT_FLOAT_EQ(variantToFloat(variantMapGet(args, "newValue")), 0.7f);
    });
    model->setParamValue(0.7f, 2);
    EXPECT_FLOAT_EQ(seenByListener, 0.7f);
    // The parameters were also read several times, but changes() holds just the one write.
    EXPECT_EQ(block->changes(), (std::vector<std::string>{"setParameter 2"}));
    EXPECT_FLOAT_EQ(model->getParamValue(2), 0.7f);
}

// Negative, past the count and not a whole decimal number: refused on read
// and on write, the block untouched and nothing stored or raised.
TEST_F(BlockModels, ParameterKeysOutOfBoundAreRefused) {
    // With three parameters the valid keys are "#0" to "#2". Several of these would pass a lenient
    // number parser: "#1x" and "#2.5" have a valid start, "#+1" and "# 1" have a prefix that such
    // parsers skip, and "#99999999999" does not fit in 32 bits.
    for (const char* key : {"#-1", "#3", "#x", "#", "#2.5", "#+1", "# 1", "#1x", "#99999999999"}) {
        SCOPED_TRACE(key);
        log.clear();
        Recorder recorder;
        model->onChange(key, listenerId, recorder.callback());

        EXPECT_FALSE(model->get(key));
        model->set(key, makeFloatVariant(0.7f));

        // One line from the read and one from the write.
        EXPECT_EQ(log.count("accessing param index #"), 2);
        EXPECT_TRUE(log.contains("out of bound"));
        EXPECT_TRUE(block->calls.empty());
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_FALSE(model->has(key));
        // The recorder lives for one pass of the loop, so its callback has to be removed before it
        // goes out of scope.
        model->offAll(listenerId);
    }
    log.clear();
    model->get("#-1");
    EXPECT_TRUE(log.contains("accessing param index #-1 out of bound"));
}

TEST_F(BlockModels, TheSwitchIsTheBlocksAndReachesItOnlyOnChange) {
    // Set on the block behind the model's back. The model must report true although its own
    // default is false, which shows that the block holds the state.
    block->active = true;
    EXPECT_TRUE(model->isActive());
    EXPECT_FALSE(variantToBool(variantMapGet(model->defaults(), "isActive")));

    Recorder recorder;
    model->onChange("isActive", listenerId, recorder.callback());
    model->activate();
    EXPECT_TRUE(block->calls.empty()) << "an active block is not activated again";
    EXPECT_EQ(recorder.seen.size(), 1u);

    model->deactivate();
    model->deactivate();
    model->activate();
    EXPECT_EQ(block->changes(), (std::vector<std::string>{"deactivate", "activate"}));
    // Listeners hear every call, changed or not: one from the first activate, then two deactivates
    // and one activate, four in all. The block was told only of the two real changes.
    EXPECT_EQ(recorder.seen.size(), 4u);
}

TEST_F(BlockModels, SelectionIsTheTextTrue) {
    model->select();
    EXPECT_EQ(model->get("selected")->type, QzVariant::String);
    EXPECT_EQ(model->getString("selected"), "true");
    EXPECT_TRUE(model->isSelected());
    model->deselect();
    EXPECT_EQ(model->getString("selected"), "false");
    EXPECT_FALSE(model->isSelected());
    // The comparison is exact in both case and type: "TRUE" does not select the block, and neither
    // does a boolean true.
    model->set("selected", makeStringVariant("TRUE"));
    EXPECT_FALSE(model->isSelected());
    model->set("selected", makeBoolVariant(true));
    EXPECT_FALSE(model->isSelected());
}

TEST_F(BlockModels, DataCallsPassTheirArgumentsThroughInOrder) {
    // Two floats make 8 bytes, which is the channel size expected below. The three bytes stored
    // under 9 give the copy size of 3 in the same way.
    block->storeFloats({1.0f, 2.0f}, 7, 1);
    block->state[9] = {1, 2, 3};
    block->dataSize = 42;
    FloatBuffer out;
    uint8_t destination[16] = {};
    const uint8_t source[4] = {9, 8, 7, 6};

    EXPECT_TRUE(model->getBlockData(65536, out, 12));
    EXPECT_EQ(model->getBlockDataSize(5), 42);
    model->copyBlockChannelData(7, destination, 16, 1);
    EXPECT_TRUE(model->copyBlockData(9, destination, 3));
    EXPECT_EQ(model->getBlockChannelDataSize(7, 1), 8);
    EXPECT_EQ(model->getBlockCopyDataSize(9), 3);
    model->setBlockData(4, source, 4, 1);
    EXPECT_TRUE(model->sendBlockMessage(6, source, 2));

    using Call = RecordingBlock::Call;
    // Each row lists the operation, kind, size, channel and pointer. Trailing fields left out are
    // zero or null, so a call that takes no size is also checked for not recording one.
    const std::vector<Call> expected{
        {"readData", 65536, 12, 0, &out},         {"getDataSize", 5},
        {"copyChannelData", 7, 16, 1, destination}, {"copyData", 9, 3, 0, destination},
        {"getChannelDataSize", 7, 0, 1},          {"getCopyDataSize", 9},
        {"setChannelData", 4, 4, 1, source},      {"setData", 6, 2, 0, source}};
    // Fatal on a mismatch, because the loop indexes both vectors by the length of the expected
    // one.
    ASSERT_EQ(block->calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].op);
        EXPECT_EQ(block->calls[i].op, expected[i].op);
        EXPECT_EQ(block->calls[i].kind, expected[i].kind);
        EXPECT_EQ(block->calls[i].size, expected[i].size);
        EXPECT_EQ(block->calls[i].channel, expected[i].channel);
        // Comparing addresses shows that the caller's own buffer reaches the block, not a copy of
        // it.
        EXPECT_EQ(block->calls[i].pointer, expected[i].pointer);
    }
    // Makes the block refuse. The model has to hand the refusal back and not report success merely
    // because a block is attached.
    block->answer = false;
    EXPECT_FALSE(model->getBlockData(65536, out, 12));
    EXPECT_FALSE(model->copyBlockData(9, destination, 3));
    EXPECT_FALSE(model->sendBlockMessage(6, source, 2));
}

// Bottom-bar models before binding, or a tree after a reset.
TEST_F(BlockModels, WithoutABlockNothingCrashesAndTheSwitchIsStored) {
    // From here on the test owns the block and deletes it at the end.
    model->reset();
    EXPECT_EQ(model->getSigPathImpl(), nullptr);
    EXPECT_EQ(deletions, 0) << "reset lets go of the block without deleting it";

    EXPECT_EQ(model->getParamCount(), 0);
    EXPECT_FALSE(model->get("#0"));
    EXPECT_EQ(model->getParamValue(0), 0.0f);
    EXPECT_EQ(model->getParamValueString(0), "");
    model->setParamValue(0.5f, 0);
    EXPECT_FALSE(model->has("#0"));
    // Each refused access logs its own line. The check asks for at least three and does not fix
    // the exact number.
    EXPECT_GE(log.count("accessing param index #0 out of bound"), 3);

    // With no block to ask, the model keeps the switch itself, so reading it back gives the last
    // value set.
    model->activate();
    EXPECT_TRUE(model->isActive());
    model->deactivate();
    EXPECT_FALSE(model->isActive());

    // Without a block the calls answer false or 0, and the buffers stay as they were; the first
    // byte is checked below.
    FloatBuffer out;
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(model->getBlockData(65536, out, 4));
    EXPECT_EQ(model->getBlockDataSize(0), 0);
    model->copyBlockChannelData(0, bytes, 4, 0);
    EXPECT_FALSE(model->copyBlockData(0, bytes, 4));
    EXPECT_EQ(model->getBlockChannelDataSize(0, 0), 0);
    EXPECT_EQ(model->getBlockCopyDataSize(0), 0);
    model->setBlockData(0, bytes, 4, 0);
    EXPECT_FALSE(model->sendBlockMessage(0, bytes, 4));
    EXPECT_EQ(bytes[0], 1);

    // The three ids cover the three forms of "params": curve first, impulse response last, and
    // parameters alone. Each has to yield an array with nothing behind it and accept its own
    // output again.
    for (const char* id : {"zorv.cab", "zorv.toneMatching", "zorv.IRLoader"}) {
        model->set("id", makeStringVariant(id));
        const Json::Value json = model->toJson();
        EXPECT_TRUE(json["params"].isArray()) << id;
        model->fromJson(json);
    }
    // The detached block must not have been touched by anything since the reset.
    EXPECT_TRUE(block->calls.empty());
    delete block;
}

TEST(BlockModelOwnership, APlainModelOwnsItsBlockAndTheFixedOnesNever) {
    int deletions = 0;
    {
        auto model = makeModel<BlockModel>();
        EXPECT_TRUE(model->ownsCore());
        model->attachBlock(new RecordingBlock(1, "a", &deletions));
        auto* second = new RecordingBlock(1, "b", &deletions);
        // Attaching a different block deletes the one held. Attaching the same one again must not,
        // or the model would be left with a pointer to a deleted object.
        model->attachBlock(second);
        EXPECT_EQ(deletions, 1) << "the earlier block goes when another is attached";
        model->attachBlock(second);
        EXPECT_EQ(deletions, 1) << "attaching the held block again keeps it";
    }
    // The count is 2 because the model went out of scope at the brace above and took the second
    // block with it.
    EXPECT_EQ(deletions, 2);

    struct Fixed {
        std::unique_ptr<BlockModel> model;
        const char* name;
    };
    // These two report a fixed class name instead of their id, and they do not own the block they
    // are given.
    Fixed fixed[] = {{makeModel<NoiseGateModel>(), "NoiseGateModel"}, {makeModel<RoomControlModel>(), "RoomControlModel"}};
    for (Fixed& entry : fixed) {
        SCOPED_TRACE(entry.name);
        deletions = 0;
        LogCapture log;
        // These blocks are on the stack, so a model that deleted one would be freeing memory that
        // never came from new.
        RecordingBlock first(1, "gate", &deletions);
        RecordingBlock second(1, "gate", &deletions);
        EXPECT_EQ(entry.model->className(), entry.name);
        EXPECT_FALSE(entry.model->ownsCore());
        entry.model->attachBlock(&first);
        entry.model->attachBlock(&second);
        // Destroys the model while both blocks still exist. The counter then shows that neither
        // the swap nor the destructor deleted them.
        entry.model.reset();
        EXPECT_EQ(deletions, 0);
        EXPECT_FALSE(log.contains("this is not possible"));
    }
}

// --- JSON -----------------------------------------------------------------------------------

namespace {

// One kind of block: what it writes for parameters {0.5, 0.25, 0.125} and
// the curve {1, NaN, -2}, the order in which a read of `read` reaches it, and
// the parameters and curve (none for a plain block) it leaves.
struct JsonCase {
    const char* id;
    const char* written;
    const char* read;
    // Compared with changes(), so it fixes the sequence and not just the set of calls. Activation
    // comes last in each case, after the block has all its values.
    std::vector<std::string> order;
    std::vector<float> parameters;
    std::vector<float> curve;
};

// NaN has no JSON form, so the curve {1, NaN, -2} is written as [1.0, 0.0, -2.0]. Tone matching
// gives id 0 to the curve, so parameter 0 travels under id 100; on reading it is applied after the
// others, and ids 101 and 102 reach nothing. The loader writes its response last, under id 3, yet
// it is applied first on reading. The remaining parameters follow the order of the document: for
// the cab, 2, 0, 1.
const JsonCase kJsonCases[] = {
    {"zorv.toneMatching",
     R"([{"id": 0, "value": [1.0, 0.0, -2.0]}, {"id": 100, "value": 0.5}, {"id": 1, "value": 0.25},
         {"id": 2, "value": 0.125}])",
     R"({"id": "zorv.toneMatching", "isActive": true, "params": [
         {"id": 0, "value": [3, 4]}, {"id": 100, "value": 0.2}, {"id": 2, "value": 0.75},
         {"id": 101, "value": 9}, {"id": 102, "value": 9}, {"id": 1, "value": 0.5}]})",
     {"setChannelData", "setParameter 2", "setParameter 1", "setParameter 0", "activate"},
     {0.2f, 0.5f, 0.75f},
     {3.0f, 4.0f}},
    {"zorv.IRLoader",
     R"([{"id": 0, "value": 0.5}, {"id": 1, "value": 0.25}, {"id": 2, "value": 0.125},
         {"id": 3, "value": [1.0, 0.0, -2.0]}])",
     R"({"id": "zorv.IRLoader", "isActive": true, "wavFileName": "b.wav", "wavSampleRate": 44100,
         "wavBitDepth": 16, "params": [
         {"id": 1, "value": 0.5}, {"id": 0, "value": 0.2}, {"id": 2, "value": 0.75}, {"id": 3, "value": [3, 4]}]})",
     {"setChannelData", "setParameter 1", "setParameter 0", "setParameter 2", "activate"},
     {0.2f, 0.5f, 0.75f},
     {3.0f, 4.0f}},
    {"zorv.cab",
     R"([{"id": 0, "value": 0.5}, {"id": 1, "value": 0.25}, {"id": 2, "value": 0.125}])",
     R"({"id": "zorv.cab", "isActive": true, "params": [
         {"id": 2, "value": 0.75}, {"id": 0, "value": 0.2}, {"id": 1, "value": 0.5}]})",
     {"setParameter 2", "setParameter 0", "setParameter 1", "activate"},
     {0.2f, 0.5f, 0.75f},
     {}},
};

// Brings model and block to the state that the "written" texts describe. The loader's wav members
// are set by hand, because a model from makeModel has none.
void prepare(BlockModel& model, RecordingBlock& block, const std::string& id) {
    model.set("id", makeStringVariant(id));
    if (id == "zorv.IRLoader") {
        model.set("wavFileName", makeStringVariant("a.wav"));
        model.set("wavSampleRate", makeFloatVariant(48000.0f));
        model.set("wavBitDepth", makeIntVariant(24));
    }
    block.parameters = {0.5f, 0.25f, 0.125f};
    block.storeFloats({1.0f, kNaN, -2.0f});
}

}  // namespace

TEST_F(BlockModels, JsonFormByKindOfBlock) {
    for (const JsonCase& c : kJsonCases) {
        SCOPED_TRACE(c.id);
        prepare(*model, *block, c.id);
        // Has to be off before each case, since the previous one ended with it on. Otherwise the
        // "activate" expected from the read would not be a change and would not be recorded.
        block->active = false;
        block->calls.clear();
        model->select();

        const Json::Value json = model->toJson();
        // The values 0.5, 0.25 and 0.125 are exact in binary, so they compare equal after passing
        // from float to double.
        EXPECT_EQ(json["params"], parseJson(c.written));
        EXPECT_EQ(json["id"], c.id);
        EXPECT_EQ(json["isActive"], false);
        EXPECT_EQ(json["selected"], "true");
        EXPECT_EQ(json["name"], "Untitled");
        const bool isLoader = std::string(c.id) == "zorv.IRLoader";
        // The cab case runs after the loader case on the same model, which by then holds the wav
        // members. They must still stay out of the JSON, so it is the id that decides and not what
        // is stored.
        EXPECT_EQ(json.isMember("wavFileName"), isLoader);
        if (isLoader) {
            EXPECT_EQ(json["wavFileName"], "a.wav");
            EXPECT_EQ(json["wavBitDepth"], 24);
            EXPECT_EQ(json["wavSampleRate"], 48000.0);
        }

        // Drops the calls made by toJson and prepare, so that the recorded changes belong to the
        // read alone.
        block->calls.clear();
        log.clear();
        model->fromJson(parseJson(c.read));
        EXPECT_EQ(block->changes(), c.order);
        EXPECT_EQ(block->parameters, c.parameters);
        if (!c.curve.empty()) {
            EXPECT_EQ(block->floatsOf(), c.curve);
        }
        EXPECT_TRUE(block->active);
        EXPECT_EQ(log.contains("success to set impulse value to DSP"), isLoader);
        if (isLoader) {
            EXPECT_EQ(model->getString("wavFileName"), "b.wav");
            EXPECT_EQ(model->getFloat("wavSampleRate"), 44100.0f);
            EXPECT_EQ(model->getInt("wavBitDepth"), 16);
        }
    }
}

TEST_F(BlockModels, CurvesAndResponsesRoundTripIntoANewBlock) {
    for (const char* id : {"zorv.toneMatching", "zorv.IRLoader"}) {
        SCOPED_TRACE(id);
        prepare(*model, *block, id);
        // Includes a negative value, one above 1 and a very small one, so that clamping or writing
        // with too few digits would show up as a difference.
        block->storeFloats({0.5f, -0.25f, 3.0f, 1e-6f});
        model->activate();
        const Json::Value written = model->toJson();

        // The copy is given no id beforehand. It has to take it from the JSON in time to know
        // which form of "params" to expect.
        auto copy = makeModel<BlockModel>();
        auto* other = new RecordingBlock(3);
        copy->attachBlock(other);
        copy->fromJson(written);
        EXPECT_EQ(other->parameters, block->parameters);
        EXPECT_EQ(other->floatsOf(), block->floatsOf());
        EXPECT_EQ(other->active, block->active);
        // Writing the copy again must give the same document, so nothing was lost or altered on
        // either side.
        EXPECT_EQ(copy->toJson(), written);
        if (std::string(id) == "zorv.toneMatching") {
            EXPECT_EQ(other->changes().back(), "activate");
        }
    }
}

TEST_F(BlockModels, ATextCurveOrANonArrayFirstElementWritesNoCurve) {
    const char* const reads[] = {
        R"({"id": "zorv.toneMatching", "params": [{"id": 0, "value": 0.5}, {"id": 1, "value": 0.5}]})",
        R"({"id": "zorv.toneMatching", "params": [{"id": 0, "value": [1, "x"]}, {"id": 1, "value": 0.5}]})",
        R"({"id": "zorv.IRLoader", "params": [{"id": 1, "value": 0.5}, {"id": 0}, {"id": 2}, {"id": 3, "value": [null]}]})",
    };
    for (const char* read : reads) {
        SCOPED_TRACE(read);
        block->calls.clear();
        // Clears the result of the previous read, so the 0.5 found in parameter 1 must come from
        // this one. A bad curve or an element without a value costs only itself.
        block->parameters = {0.0f, 0.0f, 0.0f};
        log.clear();
        model->fromJson(parseJson(read));
        for (const std::string& change : block->changes())
            EXPECT_NE(change, "setChannelData");
        EXPECT_FLOAT_EQ(block->parameters[1], 0.5f);
        EXPECT_FALSE(log.contains("success to set impulse value to DSP"));
    }
    // The log is cleared on each pass, so this sees only the last read, whose response holds a
    // null at index 0.
    EXPECT_TRUE(log.contains("impulse response not written: element 0 is not a number"));
}

TEST_F(BlockModels, BadParamsElementsAreSkippedAndLoggedTheOthersApply) {
    model->set("id", makeStringVariant("zorv.cab"));
    model->fromJson(parseJson(R"({"id": "zorv.cab", "params": {"id": 0, "value": 1}})"));
    EXPECT_TRUE(block->changes().empty()) << "params that are not an array apply nothing";

    // Twelve elements, of which the first ten are skipped for an id or value of the wrong kind or
    // range: 1e12 is too large for a 32-bit index and 1e300 for a float. The id 2.0 is a whole
    // number and so accepted. The id -1 is well formed but outside the parameters, so it is
    // refused under another message.
    model->fromJson(parseJson(R"({"id": "zorv.cab", "params": [
        5, {"id": "1", "value": 1}, {"id": 1.5, "value": 1}, {"id": 1e12, "value": 1}, {"id": true, "value": 1},
        {"value": 1}, {"id": 1, "value": "x"}, {"id": 1, "value": null}, {"id": 1, "value": true},
        {"id": 1, "value": 1e300}, {"id": 2.0, "value": 0.5}, {"id": -1, "value": 0.5}]})"));
    EXPECT_EQ(block->changes(), (std::vector<std::string>{"setParameter 2"}));
    EXPECT_FLOAT_EQ(block->parameters[2], 0.5f);
    // The log has not been cleared since the start of the test, so this also shows that the
    // "params" object read earlier produced no such line.
    EXPECT_EQ(log.count("skipped"), 10);
    EXPECT_TRUE(log.contains("accessing param index #-1 out of bound"));

    // Wrong-kind wav members keep their values.
    prepare(*model, *block, "zorv.IRLoader");
    // Each member has the wrong type here: a number for the name, a text for the rate and a
    // boolean for the depth. The values from prepare must survive.
    model->fromJson(parseJson(R"({"id": "zorv.IRLoader", "wavFileName": 3, "wavSampleRate": "x", "wavBitDepth": true})"));
    EXPECT_EQ(model->getString("wavFileName"), "a.wav");
    EXPECT_EQ(model->getFloat("wavSampleRate"), 48000.0f);
    EXPECT_EQ(model->getInt("wavBitDepth"), 24);
}

TEST(FixedBlockModels, ReadOnlyTheParametersThatDiffer) {
    std::vector<std::unique_ptr<BlockModel>> models;
    models.push_back(makeModel<NoiseGateModel>());
    models.push_back(makeModel<RoomControlModel>());
    for (std::unique_ptr<BlockModel>& model : models) {
        SCOPED_TRACE(model->className());
        RecordingBlock block(4);
        // Parameter 0 already equals the 0.5 in the JSON and so is not written. Parameter 1 holds
        // NaN, which is unequal to 0.3, and must be written. A test such as abs(a - b) > limit
        // would be false for NaN and leave it in place.
        block.parameters = {0.5f, kNaN, 0.25f, 0.125f};
        model->attachBlock(&block);
        Json::Value json = parseJson(R"({"id": "zorv.noisegate", "isActive": true, "name": "Gate", "params": [
            {"id": 0, "value": 0.5}, {"id": 1, "value": 0.3}, {"id": 3, "value": 0.75}]})");
        // Built by hand because JSON text cannot carry NaN. The incoming NaN differs from the 0.25
        // held, so parameter 2 is written, last because the element was appended.
        Json::Value nan(Json::objectValue);
        nan["id"] = 2;
        nan["value"] = std::numeric_limits<double>::quiet_NaN();
        json["params"].append(nan);
        model->fromJson(json);
        EXPECT_EQ(block.changes(), (std::vector<std::string>{"setParameter 1", "setParameter 3", "setParameter 2", "activate"}));
        EXPECT_EQ(model->getString("name"), "Gate");
        EXPECT_EQ(model->getString("id"), "zorv.noisegate");
        // The vector outlives the block declared in this loop, so the model is destroyed here
        // while the block it points to still exists.
        model.reset();
    }
}

// --- creation -------------------------------------------------------------------------------

namespace {

// Pairs a block id with the effect id each factory looks up. The plain form loses a single
// trailing digit, so "zorv.eq12" becomes "zorv.eq1" and not "zorv.eq", whereas the mapped form
// sends both to "ZD.GEQ".
struct CreationCase {
    const char* block;
    const char* plain;
    const char* mapped;
};

// The creation table; the odd ids from a file at its end are made by neither
// factory.
const CreationCase kCreationCases[] = {
    {"zorv.eq1", "zorv.eq", "ZD.GEQ"},
    {"zorv.eq12", "zorv.eq1", "ZD.GEQ"},
    {"zorv.eq", "zorv.eq", "ZD.GEQ"},
    {"zorv.zdeq2", "zorv.zdeq", "ZD.EQ"},
    {"zorv.zdeq", "zorv.zdeq", "ZD.EQ"},
    {"zorv.filter2", "zorv.filter", "ZD.Filter"},
    {"zorv.filter", "zorv.filter", "ZD.Filter"},
    {"zorv.peaveyeq1", "zorv.peaveyeq", "zorv.pe"},
    {"zorv.predistortion", "zorv.predistortion", "ZD.PreDist"},
    {"zorv.postdistortion", "zorv.postdistortion", "ZD.PostDist"},
    {"zorv.power", "zorv.power", "ZD.Power"},
    {"zorv.IRLoader", "zorv.IRLoader", "zorv.IRLoader"},
    {"zorv.toneMatching", "zorv.toneMatching", "zorv.toneMatching"},
    // No cut reaches into the text before the first dot.
    {"eq1", "eq1", "eq1"},
    {"", "", ""},
    {"zorv.", "zorv.", "zorv."},
    {"a.eqfilter", "a.eqfil", "a."},
    {"x.zdeqfilter", "x.", "x."},
};

// The effects the creation tests register: every id of the table's effect
// columns but "zorv.pe", which no effect has.
const char* const kCreatedEffects[] = {"zorv.eq", "zorv.eq1", "zorv.zdeq", "zorv.filter", "zorv.peaveyeq",
                                       "zorv.predistortion", "zorv.postdistortion", "zorv.power", "zorv.IRLoader",
                                       "zorv.toneMatching", "ZD.GEQ", "ZD.EQ", "ZD.Filter", "ZD.PreDist",
                                       "ZD.PostDist", "ZD.Power"};

bool isCreatedEffect(const std::string& id) {
    return std::find(std::begin(kCreatedEffects), std::end(kCreatedEffects), id) != std::end(kCreatedEffects);
}

// One dummy effect stands behind every id, since the tests ask which id was looked up and not how
// it sounds.
DSPLib::FxRegistry creationRegistry() {
    DSPLib::FxRegistry registry(DSPLib::FxRegistry::Check::none);
    for (const char* id : kCreatedEffects)
        registry.add<fxDummy>(id);
    return registry;
}

// Restores the stored rate and the process-wide one.
struct RateRestore {
    // Being a destructor, this also runs when a fatal assertion leaves the test early. Its body
    // runs first and then the member below is destroyed, so both rates are put back whichever was
    // changed.
    ~RateRestore() { setGlobalModelFloat(44100.0f); }
    zorv::test::SampleRateScope effects{44100.0f};
};

// A model that was not made and a model without a block give the same text, so callers can compare
// without checking for null.
std::string effectIdOf(const BlockModel* model) {
    return model != nullptr && model->getSigPathImpl() != nullptr ? model->getSigPathImpl()->getId() : "(none)";
}

}  // namespace

// The mapping is plain text work and needs no registry, so even ids that no effect has can be
// checked here.
TEST(BlockCreation, EffectIdOfABlockId) {
    for (const CreationCase& c : kCreationCases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(blockEffectId(c.block, false), c.plain);
        EXPECT_EQ(blockEffectId(c.block, true), c.mapped);
    }
}

TEST(BlockCreation, BothFactoriesMakeTheBlockUnderItsEffectId) {
    // Declared before any model is made, so the registry in use is still this one when the models
    // are created and destroyed.
    zorv::test::RegistryScope registry{creationRegistry()};
    LogCapture log;
    for (const CreationCase& c : kCreationCases) {
        SCOPED_TRACE(c.block);
        const std::unique_ptr<BlockModel> plain = createBlockModel(c.block);
        const std::unique_ptr<BlockModel> mapped = createMappedBlockModel(c.block);
        // A factory makes a model only if the resulting id is registered. For "zorv.peaveyeq1" the
        // plain one succeeds with "zorv.peaveyeq" while the mapped one finds nothing under
        // "zorv.pe".
        EXPECT_EQ(effectIdOf(plain.get()), isCreatedEffect(c.plain) ? c.plain : "(none)");
        EXPECT_EQ(effectIdOf(mapped.get()), isCreatedEffect(c.mapped) ? c.mapped : "(none)");
        if (!plain)
            continue;
        // The model keeps the id that was asked for: "zorv.eq1" stays in the model although its
        // effect is "zorv.eq".
        EXPECT_EQ(plain->getString("id"), c.block);
        EXPECT_TRUE(plain->ownsCore());
        const bool isLoader = std::string(c.block) == "zorv.IRLoader";
        // The loader's wav members exist from creation on, with empty or zero values. Their types
        // are checked through get because the rate is a Float and the depth an Int, a difference
        // that the converted values would not show.
        EXPECT_EQ(plain->has("wavFileName"), isLoader);
        if (isLoader) {
            EXPECT_EQ(plain->getString("wavFileName"), "");
            EXPECT_EQ(plain->get("wavSampleRate")->type, QzVariant::Float);
            EXPECT_EQ(plain->getFloat("wavSampleRate"), 0.0f);
            EXPECT_EQ(plain->get("wavBitDepth")->type, QzVariant::Int);
            EXPECT_EQ(plain->getInt("wavBitDepth"), 0);
        }
    }
    EXPECT_TRUE(log.contains("*** invalid argument of block: invalid fxid"));
}

TEST(BlockCreation, BlocksAreMadeAtTheStoredRateForTwoChannels) {
    zorv::test::RegistryScope registry{creationRegistry()};
    RateRestore restore;
    EXPECT_EQ(getGlobalModelFloat(), 44100.0f) << "the framework's starting rate";
    // None of these can be a sample rate. Setting one must leave the stored value as it was.
    for (float ignored : {kNaN, std::numeric_limits<float>::infinity(), 0.0f, -48000.0f}) {
        setGlobalModelFloat(ignored);
        EXPECT_EQ(getGlobalModelFloat(), 44100.0f);
    }
    // The fraction tells truncation from rounding: the format must hold 48000, where rounding
    // would give 48001.
    setGlobalModelFloat(48000.7f);
    const std::unique_ptr<BlockModel> model = createBlockModel("zorv.power");
    const auto* block = dynamic_cast<qz::zorv::BlockImpl*>(model->getSigPathImpl());
    ASSERT_NE(block, nullptr);
    const qz::audioprocessor::AudioFormat format = block->getAudioFormat();
    EXPECT_EQ(format.sampleRate, 48000);
    EXPECT_EQ(format.blockSize, 0);
    EXPECT_EQ(format.channelCount, 2);
    EXPECT_EQ(format.tempo, 0.0);

    // Where the processor manager sets the effect rate, the block models follow.
    qz::zorv::publishEffectSampleRate(96000.0f);
    EXPECT_EQ(getGlobalModelFloat(), 96000.0f);
    EXPECT_EQ(LibCommon::sharedSampleRate(), 96000.0f);
}

TEST(BlockCreation, AnUnknownIdGivesNoModel) {
    zorv::test::RegistryScope registry{creationRegistry()};
    LogCapture log;
    EXPECT_EQ(createBlockModel("zorv.nothing"), nullptr);
    EXPECT_EQ(createMappedBlockModel(""), nullptr);
    // One line from each factory: the unknown name and the empty id are refused in the same way,
    // with a null result and no exception.
    EXPECT_EQ(log.count("*** invalid argument of block: invalid fxid"), 2);
}
