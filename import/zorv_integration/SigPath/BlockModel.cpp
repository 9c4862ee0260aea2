/*
 * Joins an editable model of one effect block to the processing block behind it. Keys of the form
 * "#n" go through get and valueChanged to the attached block's parameters, isActive follows the
 * block while one is attached, and other members stay with the base model. fromJson and toJson
 * carry the same state as JSON, with extra steps for the tone-matching curve and the impulse
 * response, which travel as channel data. The factories reduce a block id to an effect id, create
 * the block at the stored rate and attach it. Parameters need an attached block: without one the
 * count is 0 and "#n" keys are refused.
 */
#include "import/zorv_integration/SigPath/BlockModel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/ProgramConstants.h"
#include "import/QzModel/QzJson.h"
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/SampleRateListeners.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {

constexpr const char* kToneMatchingId = "zorv.toneMatching";
constexpr const char* kImpulseLoaderId = "zorv.IRLoader";
// Tone matching writes its command channel (parameter 0) under this id and
// applies it after the curve; 101 and 102 are ids the page writes and the
// block does not take.
constexpr int32_t kCommandId = 100;
constexpr int32_t kSkippedIds[] = {101, 102};

const std::vector<std::string> kSwitchKeys{"isActive", "selected", "id", "name"};

// The framework's starting rate, until the processor manager publishes its own.
constinit std::atomic<float> storedRate{44100.0f};

// The manager's rate reaches the stored one without the manager's library
// knowing the models.
[[maybe_unused]] const bool followsManagerRate = (qz::zorv::addSampleRateListener(&setGlobalModelFloat), true);

bool isParameterKey(const std::string& key) { return !key.empty() && key.front() == '#'; }

// The n of "#n" when the rest is a whole decimal integer in int range.
std::optional<int32_t> keyNumber(const std::string& key) {
    // Steps over the "#", so the key must not be empty; callers test isParameterKey first.
    const char* begin = key.data() + 1;
    const char* end = key.data() + key.size();
    int32_t n = 0;
    // from_chars takes no leading blanks and no plus sign, and requiring it to stop at the end
    // also refuses "#12x". "#-3" does parse and is left to the range test in parameterIndex.
    const auto [stop, error] = std::from_chars(begin, end, n);
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return n;
}

std::string parameterKey(int32_t index) { return "#" + std::to_string(index); }

// Tests the stored type because JsonCpp's own conversions would also turn null and booleans into
// numbers.
bool isNumber(const Json::Value& json) {
    const Json::ValueType type = json.type();
    return type == Json::intValue || type == Json::uintValue || type == Json::realValue;
}

// An integral number in int range: an integer, or a real without a fraction.
std::optional<int32_t> integralId(const Json::Value& json) {
    if (!isNumber(json))
        return std::nullopt;
    if (json.type() == Json::realValue) {
        // The negated range test makes NaN fail too, and it comes before the cast, which would be
        // undefined outside int range. 3.0 gives 3; 3.5 and 2147483648.0 give nothing.
        const double value = json.asDouble();
        if (!(value >= INT32_MIN && value <= INT32_MAX) || std::trunc(value) != value)
            return std::nullopt;
        return static_cast<int32_t>(value);
    }
    return zorv::json::readInt(json);
}

struct ParamElement {
    int32_t id;
    float value;
};

// One {"id", "value"} element of "params"; logged and empty when it cannot
// apply.
std::optional<ParamElement> readElement(const Json::Value& element, Json::ArrayIndex position) {
    // The first complaint ends the checks; when there is none, both optionals are filled and can
    // be dereferenced at the end.
    const char* complaint = nullptr;
    std::optional<int32_t> id;
    std::optional<float> value;
    if (!element.isObject()) {
        complaint = "not an object";
    } else if (!(id = integralId(zorv::json::member(element, "id")))) {
        complaint = "its \"id\" is not a whole number in int range";
    } else {
        const Json::Value& number = zorv::json::member(element, "value");
        if (isNumber(number))
            value = zorv::json::readFloat(number);
        if (!value)
            complaint = "its \"value\" is not a number in float range";
    }
    if (complaint != nullptr) {
        qzLog(__FILE__, __LINE__, "params element %u skipped: %s", position, complaint);
        return std::nullopt;
    }
    return ParamElement{*id, *value};
}

// The block's id of an element ("id" of an object), or empty.
std::optional<int32_t> elementId(const Json::Value& element) {
    return integralId(zorv::json::member(element, "id"));
}

Json::Value paramJson(int32_t id, const Json::Value& value) {
    Json::Value element(Json::objectValue);
    element["id"] = Json::Value(static_cast<Json::Int>(id));
    element["value"] = value;
    return element;
}

// INT32_MAX rounds up to 2147483648 as a float, so the test with >= catches the rates too large
// for the cast. 47999.9 becomes 47999.
int32_t truncatedRate(float rate) {
    return rate >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rate);
}

// The model keeps the full block id, while the processing block is created under the reduced
// effect id. The result is null when creation throws std::invalid_argument; other exceptions pass
// through to the caller.
std::unique_ptr<BlockModel> makeBlockModel(const std::string& blockId, bool mapped) {
    std::unique_ptr<BlockModel> model = makeModel<BlockModel>();
    model->set("id", makeStringVariant(blockId));
    const std::string effectId = blockEffectId(blockId, mapped);
    // toJson writes these three members by name for an impulse loader, so they get neutral values
    // before a file is known.
    if (effectId == kImpulseLoaderId) {
        model->set("wavFileName", makeStringVariant(""));
        model->set("wavSampleRate", makeFloatVariant(0.0f));
        model->set("wavBitDepth", makeIntVariant(0));
    }
    const qz::audioprocessor::AudioFormat format{truncatedRate(getGlobalModelFloat()), 0, 2, 0.0};
    try {
        std::unique_ptr<qz::zorv::BlockImpl> block = qz::zorv::BlockImpl::create(effectId, &format);
        // release gives up the local ownership, so from here on the model deletes the block if
        // ownsCore says it should.
        model->attachBlock(block.release());
    } catch (const std::invalid_argument& error) {
        qzLog(__FILE__, __LINE__, "*** invalid argument of block: %s", error.what());
        return nullptr;
    }
    return model;
}

}  // namespace

// --- members --------------------------------------------------------------------------------

QzValueMap BlockModel::defaults() const {
    QzValueMap members;
    members["isActive"] = makeBoolVariant(false);
    members["selected"] = makeStringVariant("false");
    members["id"] = makeStringVariant("");
    members["name"] = makeStringVariant("Untitled");
    return members;
}

// Deletes the block only when attachBlock recorded it as owned. For a FixedBlockModel the derived
// destructor has already cleared both fields when this runs.
BlockModel::~BlockModel() {
    if (ownCore_ && core_ != nullptr)
        delete core_;
    core_ = nullptr;
}

std::string BlockModel::className() const { return variantToString(variantMapGet(values, "id")); }

void BlockModel::reset() {
    QzModel::reset();
    core_ = nullptr;
}

// Ownership is asked anew at each attachment. An owned predecessor is deleted unless it is the
// very block being attached, so attaching the same one twice does not destroy it.
void BlockModel::attachBlock(qz::zorv::IBlock* block) {
    ownCore_ = ownsCore();
    if (ownCore_ && core_ != nullptr && core_ != block)
        delete core_;
    core_ = block;
}

// Gives the index only when it lies in 0..getParamCount() - 1; everything else is logged and
// becomes -1. A result of 0 or more therefore also proves that core_ is set, which get and
// valueChanged rely on when they use it without a test.
int32_t BlockModel::parameterIndex(const std::string& key) {
    const std::optional<int32_t> n = keyNumber(key);
    if (n && *n >= 0 && *n < getParamCount())
        return *n;
    if (n)
        qzLog(__FILE__, __LINE__, "accessing param index #%d out of bound", *n);
    else
        qzLog(__FILE__, __LINE__, "accessing param index #%s out of bound", key.c_str() + 1);
    return -1;
}

QzVariantPtr BlockModel::get(const std::string& key) {
    if (isParameterKey(key)) {
        const int32_t index = parameterIndex(key);
        return index < 0 ? QzVariantPtr() : makeFloatVariant(core_->getParameter(index));
    }
    // The attached block is the authority on its own state; the stored member answers only when
    // there is no block.
    if (key == "isActive" && core_ != nullptr)
        return makeBoolVariant(core_->isActive());
    return QzModel::get(key);
}

// The block changes before the base class hears of it, so a get made from there already sees the
// new state. A parameter key that is out of range ends here, and the base is not told.
void BlockModel::valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) {
    if (isParameterKey(key)) {
        const int32_t index = parameterIndex(key);
        if (index < 0)
            return;
        core_->setParameter(index, variantToFloat(newValue));
    } else if (key == "isActive" && core_ != nullptr) {
        // The block is switched only on a real change of state, so setting the same value again
        // does not call activate or deactivate a second time.
        const bool on = variantToBool(newValue);
        if (on && !core_->isActive())
            core_->activate();
        else if (!on && core_->isActive())
            core_->deactivate();
    }
    QzModel::valueChanged(key, std::move(oldValue), std::move(newValue));
}

// --- parameters and switches ----------------------------------------------------------------

float BlockModel::getParamValue(int32_t index) { return variantToFloat(get(parameterKey(index))); }

// Goes through set rather than straight to the block, so the model's own change handling takes
// part.
void BlockModel::setParamValue(float value, int32_t index) { set(parameterKey(index), makeFloatVariant(value)); }

int32_t BlockModel::getParamCount() { return core_ != nullptr ? core_->getNumParameters() : 0; }

std::string BlockModel::getParamValueString(int32_t index) {
    if (core_ == nullptr) {
        qzLog(__FILE__, __LINE__, "accessing param index #%d out of bound", index);
        return "";
    }
    return core_->getParameterText(index);
}

bool BlockModel::isActive() { return getBool("isActive"); }
void BlockModel::activate() { set("isActive", makeBoolVariant(true)); }
void BlockModel::deactivate() { set("isActive", makeBoolVariant(false)); }
// The selection is stored as text, and any text but "true" counts as not selected.
bool BlockModel::isSelected() { return getString("selected") == "true"; }
void BlockModel::select() { set("selected", makeStringVariant("true")); }
void BlockModel::deselect() { set("selected", makeStringVariant("false")); }

// --- data -----------------------------------------------------------------------------------

bool BlockModel::getBlockData(int32_t kind, FloatBuffer& out, int32_t size) {
    // Without an attached block, this and the data calls below answer false or 0, or do nothing,
    // so they may be made on a model that has no block.
    return core_ != nullptr && core_->readData(kind, out, size);
}

int32_t BlockModel::getBlockDataSize(int32_t kind) { return core_ != nullptr ? core_->getDataSize(kind) : 0; }

void BlockModel::copyBlockChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) {
    if (core_ != nullptr)
        core_->copyChannelData(kind, destination, size, channel);
}

bool BlockModel::copyBlockData(int32_t kind, uint8_t* destination, int32_t size) {
    return core_ != nullptr && core_->copyData(kind, destination, size);
}

int32_t BlockModel::getBlockChannelDataSize(int32_t kind, int32_t channel) {
    return core_ != nullptr ? core_->getChannelDataSize(kind, channel) : 0;
}

int32_t BlockModel::getBlockCopyDataSize(int32_t kind) { return core_ != nullptr ? core_->getCopyDataSize(kind) : 0; }

void BlockModel::setBlockData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) {
    if (core_ != nullptr)
        core_->setChannelData(kind, source, size, channel);
}

bool BlockModel::sendBlockMessage(int32_t kind, const uint8_t* source, int32_t size) {
    return core_ != nullptr && core_->setData(kind, source, size);
}

// --- JSON -----------------------------------------------------------------------------------

// The curve (tone matching) or the response (impulse-response loader): the
// block's channel data of kind 0, channel 0, as floats. The store is copied
// whole, whatever size is asked, so exactly what the block reports is
// allocated.
Json::Value BlockModel::curveJson() {
    Json::Value list(Json::arrayValue);
    const int32_t bytes = getBlockChannelDataSize(0, 0);
    if (bytes <= 0)
        return list;
    std::vector<uint8_t> store(static_cast<size_t>(bytes));
    copyBlockChannelData(0, store.data(), bytes, 0);
    // Stops before an incomplete float: 10 bytes give two values and the last two bytes are left
    // out. memcpy reads the bytes without assuming that they are aligned for a float.
    for (size_t at = 0; at + sizeof(float) <= store.size(); at += sizeof(float)) {
        float value;
        std::memcpy(&value, store.data() + at, sizeof value);
        // A NaN has no JSON form.
        list.append(std::isnan(value) ? 0.0 : static_cast<double>(value));
    }
    return list;
}

// Converts the whole list before anything is sent, so one bad element leaves the block's data as
// it was. True means that the values were handed to the block, whose setter reports no result; an
// empty list is handed over as 0 bytes.
bool BlockModel::writeCurve(const Json::Value& list, const char* what) {
    if (core_ == nullptr)
        return false;
    // The size is passed on in bytes as an int32_t, which allows 536870911 values, or 2147483644
    // bytes.
    if (list.size() > static_cast<Json::ArrayIndex>(INT32_MAX / sizeof(float))) {
        qzLog(__FILE__, __LINE__, "%s not written: %u values are too many", what, list.size());
        return false;
    }
    // At least one element, so the block never sees a null source.
    std::vector<float> values(std::max<size_t>(list.size(), 1), 0.0f);
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        std::optional<float> value;
        if (isNumber(list[i]))
            value = zorv::json::readFloat(list[i]);
        if (!value) {
            qzLog(__FILE__, __LINE__, "%s not written: element %u is not a number in float range", what, i);
            return false;
        }
        values[i] = *value;
    }
    const auto bytes = static_cast<int32_t>(list.size() * sizeof(float));
    setBlockData(0, reinterpret_cast<const uint8_t*>(values.data()), bytes, 0);
    return true;
}

void BlockModel::readPlainParams(const Json::Value& params) {
    if (!params.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < params.size(); ++i)
        if (const std::optional<ParamElement> element = readElement(params[i], i))
            setParamValue(element->value, element->id);
}

// Element 0 is taken as the curve by its position, not by its id. With the curve followed by {100,
// 1} and {1, 0.3}, the curve is written first, parameter 1 becomes 0.3, and parameter 0 becomes 1
// at the end.
void BlockModel::readToneMatchingParams(const Json::Value& params) {
    if (!params.isArray())
        return;
    if (params.size() > 0) {
        const Json::Value& curve = zorv::json::member(params[0], "value");
        if (curve.isArray())
            writeCurve(curve, "tone-matching curve");
    }
    // Without an element of id 100 the command stays 0 and parameter 0 is still written; with
    // several, the last one counts.
    float command = 0.0f;
    for (Json::ArrayIndex i = 1; i < params.size(); ++i) {
        const std::optional<ParamElement> element = readElement(params[i], i);
        if (!element)
            continue;
        if (element->id == kCommandId)
            command = element->value;
        else if (std::find(std::begin(kSkippedIds), std::end(kSkippedIds), element->id) == std::end(kSkippedIds))
            setParamValue(element->value, element->id);
    }
    // The command channel last, so a learn command finds the curve in place.
    setParamValue(command, 0);
}

void BlockModel::readImpulseResponse(const Json::Value& json) {
    // A member of another kind keeps the stored value.
    const Json::Value& file = zorv::json::member(json, "wavFileName");
    if (file.type() == Json::stringValue)
        set("wavFileName", makeStringVariant(file.asString()));
    const Json::Value& rate = zorv::json::member(json, "wavSampleRate");
    if (isNumber(rate))
        if (const std::optional<float> value = zorv::json::readFloat(rate))
            set("wavSampleRate", makeFloatVariant(*value));
    const Json::Value& depth = zorv::json::member(json, "wavBitDepth");
    if (isNumber(depth))
        if (const std::optional<int32_t> value = zorv::json::readInt(depth))
            set("wavBitDepth", makeIntVariant(*value));

    const Json::Value& params = zorv::json::member(json, "params");
    if (!params.isArray())
        return;
    // The response sits at position count and is skipped by its "id" count.
    const int32_t count = getParamCount();
    // With three parameters the response is looked for at position 3. It is written before the
    // plain parameters are set, and a value that is not an array is passed over.
    if (count >= 0 && static_cast<Json::ArrayIndex>(count) < params.size()) {
        const Json::Value& response = zorv::json::member(params[static_cast<Json::ArrayIndex>(count)], "value");
        if (response.isArray() && writeCurve(response, "impulse response"))
            qzLog(__FILE__, __LINE__, "success to set impulse value to DSP");
    }
    // toJson gives the response the id count, which is one past the last parameter. Read as a
    // plain element it would only be logged, since its value is an array and not a number.
    for (Json::ArrayIndex i = 0; i < params.size(); ++i) {
        if (params[i].isObject() && elementId(params[i]) == count)
            continue;
        if (const std::optional<ParamElement> element = readElement(params[i], i))
            setParamValue(element->value, element->id);
    }
}

// The id in the JSON chooses the reader, not the model's own id, and a missing one leads to plain
// parameters. The shared members come last, so a block that the JSON switches on already has its
// settings.
void BlockModel::fromJson(const Json::Value& json) {
    if (!json.isObject())
        return;
    const std::string id = zorv::json::readString(zorv::json::member(json, "id")).value_or("");
    const Json::Value& params = zorv::json::member(json, "params");
    if (id == kToneMatchingId)
        readToneMatchingParams(params);
    else if (id == kImpulseLoaderId)
        readImpulseResponse(json);
    else
        readPlainParams(params);
    fromJsonKeys(kSwitchKeys, json);
}

Json::Value BlockModel::toJson() {
    Json::Value out = toJsonKeys(kSwitchKeys);
    const std::string id = getString("id");
    const int32_t count = getParamCount();
    Json::Value params(Json::arrayValue);
    if (id == kToneMatchingId)
        params.append(paramJson(0, curveJson()));
    for (int32_t i = 0; i < count; ++i) {
        // Id 0 is taken by the curve, so parameter 0 goes out under the command id. With three
        // parameters the ids run 0, 100, 1, 2, the layout that readToneMatchingParams expects.
        const int32_t written = (id == kToneMatchingId && i == 0) ? kCommandId : i;
        params.append(paramJson(written, static_cast<double>(core_->getParameter(i))));
    }
    if (id == kImpulseLoaderId) {
        const Json::Value file = toJsonKeys({"wavFileName", "wavBitDepth", "wavSampleRate"});
        for (const std::string& key : file.getMemberNames())
            out[key] = file[key];
        // Appended after the plain parameters so that it lands at position count, where
        // readImpulseResponse looks for it.
        params.append(paramJson(count, curveJson()));
    }
    out["params"] = std::move(params);
    return out;
}

// --- the processor's fixed blocks -----------------------------------------------------------

FixedBlockModel::~FixedBlockModel() {
    if (ownCore_ && core_ != nullptr)
        qzLog(__FILE__, __LINE__, "%s: _ownCore is true, this is not possible", name_);
    // The processor's block outlives this hold on it.
    ownCore_ = false;
    core_ = nullptr;
}

// Sets only the parameters whose value differs, so loading a state the block already has causes no
// parameter writes: a current 0.5 and a loaded 0.5 are left alone. It does not branch on the id,
// so an array value is logged and skipped rather than read as a curve or response.
void FixedBlockModel::fromJson(const Json::Value& json) {
    if (!json.isObject())
        return;
    const Json::Value& params = zorv::json::member(json, "params");
    if (params.isArray()) {
        for (Json::ArrayIndex i = 0; i < params.size(); ++i) {
            const std::optional<ParamElement> element = readElement(params[i], i);
            if (!element)
                continue;
            const float current = getParamValue(element->id);
            // A NaN on either side counts as a difference.
            if (!(current == element->value))
                setParamValue(element->value, element->id);
        }
    }
    fromJsonKeys(kSwitchKeys, json);
}

// --- creation -------------------------------------------------------------------------------

std::string blockEffectId(const std::string& blockId, bool mapped) {
    // Only the first dot counts, so "a.b.c" has the suffix "b.c". An id without a dot has an empty
    // suffix, is never cut, and can be changed only by the mapping at the end.
    const size_t dot = blockId.find('.');
    const std::string suffix = dot == std::string::npos ? std::string() : blockId.substr(dot + 1);
    const size_t suffixStart = blockId.size() - suffix.size();
    std::string effectId = blockId;
    // Cuts at the end, never more than what is left of the suffix.
    const auto cut = [&](size_t count) { effectId.resize(effectId.size() - std::min(count, effectId.size() - suffixStart)); };
    const auto contains = [&](const char* part) { return suffix.find(part) != std::string::npos; };

    // Tested before "eq", which it contains. "zorv.zdeq12" loses 6 - 4 = 2 characters and becomes
    // "zorv.zdeq".
    if (contains("zdeq")) {
        if (suffix.size() > 4)
            cut(suffix.size() - 4);
    } else if (contains("eq") && suffix != "eq") {
        // "zorv.eq10" becomes "zorv.eq" when mapped, since 4 - 2 = 2 characters go, but "zorv.eq1"
        // when not, since just one goes.
        cut(mapped ? suffix.size() - 2 : 1);
    }
    // The count comes from the suffix as it was at the start, even after a cut above, which is why
    // cut limits itself. "zorv.filter3" becomes "zorv.filter".
    if (contains("filter") && suffix.size() > 6)
        cut(suffix.size() - 6);
    if (mapped) {
        // The lookup sees the id after the cuts, so numbered variants reach it in reduced form; an
        // empty answer keeps the id.
        const std::string_view stage = zorv::distortionBlockId(effectId);
        if (!stage.empty())
            effectId = std::string(stage);
    }
    return effectId;
}

std::unique_ptr<BlockModel> createBlockModel(const std::string& blockId) { return makeBlockModel(blockId, false); }

std::unique_ptr<BlockModel> createMappedBlockModel(const std::string& blockId) { return makeBlockModel(blockId, true); }

// NaN, infinite, zero and negative rates are ignored and the last accepted rate stays. Relaxed
// order is enough because the rate stands alone and announces no other data. makeBlockModel reads
// it once, so a later change here does not by itself reach blocks already created.
void setGlobalModelFloat(float rate) {
    if (std::isfinite(rate) && rate > 0.0f)
        storedRate.store(rate, std::memory_order_relaxed);
}

float getGlobalModelFloat() { return storedRate.load(std::memory_order_relaxed); }
