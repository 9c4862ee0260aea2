// The plain decorator: every operation reaches the inner effect unchanged,
// with its arguments and results; tempoChanged stops at the decorator; a
// borrowed inner effect is never deleted, an owned one exactly once.
#include "dsp/framework/DecoratorFx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every call with its arguments and answers values that name it.
class RecordingFx final : public IFxCommon {
public:
    explicit RecordingFx(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~RecordingFx() override {
        if (destroyed_)
            ++*destroyed_;
    }

    std::vector<std::string> calls;

    void setParameter(int32_t index, float value) override { log("setParameter", index, value); }
    float getParameter(int32_t index) override {
        log("getParameter", index);
        return 0.25f + static_cast<float>(index);
    }
    std::wstring getParameterText(int32_t index) override {
        log("getParameterText", index);
        return L"text " + std::to_wstring(index);
    }
    int32_t getNumParameters() override {
        log("getNumParameters");
        return 17;
    }
    void refresh() override { log("refresh"); }
    std::wstring getParameterName(int32_t index) override {
        log("getParameterName", index);
        return L"name " + std::to_wstring(index);
    }
    void sampleRateChanged() override { log("sampleRateChanged"); }
    void setSampleRate(float rate) override { log("setSampleRate", rate); }
    void processBlock(const FxBlock& block) override {
        log("processBlock", block.channels, block.frames);
        lastBlock = block;
    }
    void setEnabled(bool enabled) override { log("setEnabled", enabled ? 1 : 0); }
    float getTempo() override {
        log("getTempo");
        return 133.0f;
    }
    void setTempo(float bpm) override { log("setTempo", bpm); }
    void tempoChanged() override { log("tempoChanged"); }
    void getNumOutputChannels(int32_t& mode) override {
        log("getNumOutputChannels");
        mode = 2;
    }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        log("getMeterValue", kind, size);
        lastDestination = destination;
        return true;
    }
    int32_t getMeterKind(int32_t kind) override {
        log("getMeterKind", kind);
        return kind * 3;
    }
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override {
        log("copyIR", kind, size);
        lastDestination = destination;
        return kind == 5;
    }
    int32_t getIRLength(int32_t kind) override {
        log("getIRLength", kind);
        return kind + 1000;
    }
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override {
        log("setIR", kind, size);
        lastSource = source;
        return false;
    }

    FxBlock lastBlock;
    const uint8_t* lastSource = nullptr;
    uint8_t* lastDestination = nullptr;

private:
    template <class... Args>
    void log(const char* what, Args... args) {
        std::string line = what;
        ((line += " " + std::to_string(args)), ...);
        calls.push_back(line);
    }
    int* destroyed_;
};

// The owning form, as a subclass makes it.
class OwningDecorator final : public DSPLib::DecoratorFx {
public:
    explicit OwningDecorator(std::unique_ptr<IFxCommon> inner) : DecoratorFx(std::move(inner)) {}
};

TEST(DecoratorFx, EveryOperationReachesTheInnerEffectUnchanged) {
    RecordingFx inner;
    DSPLib::DecoratorFx deco(inner);
    EXPECT_FALSE(deco.ownsInner());
    EXPECT_EQ(&deco.inner(), &inner);

    float left[4] = {}, out[4] = {}, dry[4] = {};
    float* ins[] = {left};
    float* outs[] = {out};
    float* aux[] = {dry};
    uint8_t bytes[8] = {};
    int32_t mode = 0;

    deco.setParameter(7, 0.5f);
    EXPECT_EQ(deco.getParameter(3), 3.25f);
    EXPECT_EQ(deco.getParameterText(9), L"text 9");
    EXPECT_EQ(deco.getNumParameters(), 17);
    deco.refresh();
    EXPECT_EQ(deco.getParameterName(-4), L"name -4");
    deco.sampleRateChanged();
    deco.setSampleRate(96000.0f);
    deco.processBlock(FxBlock{1, 4, ins, outs, aux});
    deco.setEnabled(true);
    EXPECT_EQ(deco.getTempo(), 133.0f);
    deco.setTempo(90.0f);
    deco.tempoChanged();
    deco.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(deco.getMeterValue(2, bytes, 8));
    EXPECT_EQ(deco.getMeterKind(4), 12);
    EXPECT_TRUE(deco.copyIR(5, bytes, 6));
    EXPECT_EQ(deco.getIRLength(1), 1001);
    EXPECT_FALSE(deco.setIR(3, bytes, 5));

    const std::vector<std::string> expected = {
        "setParameter 7 0.500000", "getParameter 3", "getParameterText 9", "getNumParameters", "refresh",
        "getParameterName -4", "sampleRateChanged", "setSampleRate 96000.000000", "processBlock 1 4",
        "setEnabled 1", "getTempo", "setTempo 90.000000",
        // tempoChanged stops at the decorator.
        "getNumOutputChannels", "getMeterValue 2 8", "getMeterKind 4", "copyIR 5 6", "getIRLength 1", "setIR 3 5"};
    EXPECT_EQ(inner.calls, expected);
    // The record and the byte pointers pass as they are.
    EXPECT_EQ(inner.lastBlock.inputs, ins);
    EXPECT_EQ(inner.lastBlock.outputs, outs);
    EXPECT_EQ(inner.lastBlock.aux, aux);
    EXPECT_EQ(inner.lastSource, bytes);
    EXPECT_EQ(inner.lastDestination, bytes);
}

TEST(DecoratorFx, ABorrowedEffectOutlivesItAndAnOwnedOneIsDeletedOnce) {
    int destroyed = 0;
    {
        RecordingFx borrowed(&destroyed);
        {
            DSPLib::DecoratorFx deco(borrowed);
            deco.refresh();
        }
        EXPECT_EQ(destroyed, 0);
        // Still usable after the decorator has gone.
        borrowed.refresh();
        EXPECT_EQ(borrowed.calls.size(), 2u);
    }
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    {
        auto owned = std::make_unique<RecordingFx>(&destroyed);
        RecordingFx* raw = owned.get();
        OwningDecorator deco(std::move(owned));
        EXPECT_TRUE(deco.ownsInner());
        EXPECT_EQ(&deco.inner(), raw);
        deco.refresh();
        EXPECT_EQ(raw->calls.size(), 1u);
    }
    EXPECT_EQ(destroyed, 1);

    EXPECT_THROW(OwningDecorator(std::unique_ptr<IFxCommon>()), std::invalid_argument);
}

}  // namespace
