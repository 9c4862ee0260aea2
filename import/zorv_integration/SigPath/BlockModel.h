#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "import/QzModel/QzModel.h"
#include "src/AudioProcessor/AudioProcessorManager/IBlock.h"

class FloatBuffer;

// One block of a signal path (an amp or pedal stage, the impulse-response
// loader, the tone-matching EQ) as the page and the presets see it. Its
// switches and names are members; its parameters live in the processing block
// it drives (`qz::zorv::IBlock`), under the keys "#0", "#1", …: a read asks the
// block, a write tells the block before any listener hears of it.
//
//   "isActive"  bool  false       the block switched on (read from the block)
//   "selected"  text  "false"     "true" while the page has it selected
//   "id"        text  ""          the block id, such as "zorv.IRLoader"
//   "name"      text  "Untitled"  display name
//
// An impulse-response loader also carries "wavFileName" (text),
// "wavSampleRate" (float) and "wavBitDepth" (int) of the file its response
// came from.
//
// A parameter key outside 0..count-1 (or not a whole decimal number) is
// refused on both sides: a read is empty, a write reaches neither the block
// nor the members, and both log the key. Without a block the model has no
// parameters, "isActive" is an ordinary member and the data calls answer
// false or 0.
//
// A block model owns the block it is given (ownsCore) and deletes it with
// itself or when another is attached; reset only lets go of it. A signal-path
// model takes every block out of its processing path before one can die.
class BlockModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~BlockModel() override;
    // The block's "id": every block reports its own id.
    std::string className() const override;
    // The members back to their defaults; the block is let go, not deleted.
    void reset() override;
    QzVariantPtr get(const std::string& key) override;
    // The parameters ("params") by the block's kind, then "isActive",
    // "selected", "id" and "name", so the switch reaches the block after its
    // parameters. Bad elements are logged and skipped; the others apply.
    void fromJson(const Json::Value& json) override;
    Json::Value toJson() override;
    void valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) override;

    // Takes the block (owning it when ownsCore() says so), deleting an earlier
    // owned one. Parameters are copied neither way.
    virtual void attachBlock(qz::zorv::IBlock* block);
    virtual bool ownsCore() const { return true; }

    float getParamValue(int32_t index);
    // The value first, as every caller passes it.
    void setParamValue(float value, int32_t index);
    int32_t getParamCount();
    std::string getParamValueString(int32_t index);
    bool isActive();
    void activate();
    void deactivate();
    bool isSelected();
    void select();
    void deselect();
    qz::zorv::IBlock* getSigPathImpl() const noexcept { return core_; }

    // The block's data operations, passed through unchanged; without a block
    // they answer false or 0 and write nothing.
    bool getBlockData(int32_t kind, FloatBuffer& out, int32_t size);
    int32_t getBlockDataSize(int32_t kind);
    void copyBlockChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel);
    bool copyBlockData(int32_t kind, uint8_t* destination, int32_t size);
    int32_t getBlockChannelDataSize(int32_t kind, int32_t channel);
    int32_t getBlockCopyDataSize(int32_t kind);
    void setBlockData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel);
    bool sendBlockMessage(int32_t kind, const uint8_t* source, int32_t size);

protected:
    // The parameter index of a "#n" key within 0..count-1, or -1 (logged).
    int32_t parameterIndex(const std::string& key);
    // A float array from JSON written as the block's channel data of kind 0,
    // channel 0; false (logged) when it holds anything but numbers.
    bool writeCurve(const Json::Value& list, const char* what);
    void readPlainParams(const Json::Value& params);
    void readToneMatchingParams(const Json::Value& params);
    void readImpulseResponse(const Json::Value& json);
    Json::Value curveJson();

    qz::zorv::IBlock* core_ = nullptr;
    bool ownCore_ = false;
};

// The block model of one of the processor's own fixed blocks (the noise gate,
// the room control). The processor owns that block and outlives the model's
// hold on it: the model never deletes it. Reading JSON sets only the
// parameters that differ from the block's.
class FixedBlockModel : public BlockModel {
public:
    explicit FixedBlockModel(const char* name) : name_(name) {}
    ~FixedBlockModel() override;
    std::string className() const override { return name_; }
    void fromJson(const Json::Value& json) override;
    bool ownsCore() const override { return false; }

private:
    const char* name_;
};

class NoiseGateModel final : public FixedBlockModel {
public:
    NoiseGateModel() : FixedBlockModel("NoiseGateModel") {}
};

class RoomControlModel final : public FixedBlockModel {
public:
    RoomControlModel() : FixedBlockModel("RoomControlModel") {}
};

// The effect id a block id is made under. A numbered copy of a stage keeps
// its stage's effect ("zorv.eq1" is "zorv.eq", "zorv.zdeq2" "zorv.zdeq",
// "zorv.filter2" "zorv.filter"). The mapped form (the stages of a designed
// distortion pedal) cuts an "eq" id back to its two letters and then names the
// pedal's own stage effect (zorv::distortionBlockIds). A cut never reaches
// into the text before the first ".".
std::string blockEffectId(const std::string& blockId, bool mapped);

// A new block model of the id with its own block, made at the stored rate for
// two channels; null (logged) when no effect has the block's effect id.
std::unique_ptr<BlockModel> createBlockModel(const std::string& blockId);
// The same with the mapped effect ids of a designed distortion pedal.
std::unique_ptr<BlockModel> createMappedBlockModel(const std::string& blockId);

// The rate new blocks are made at: 44100 until set; a rate that is not finite
// or not above 0 is ignored. The processor manager sets it wherever it sets
// the effect rate.
void setGlobalModelFloat(float rate);
float getGlobalModelFloat();
