#pragma once

// Recording doubles for the effect node tests: an effect that records every
// call (and whether the node lock was held during it), an fx observer, and an
// effect node that records every node operation it receives.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/framework/IFxCommon.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

namespace zorv::test {

// One call an effect received.
struct FxCall {
    std::string what;
    bool locked = false;
    bool operator==(const FxCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FxCall& c) {
    return out << c.what << (c.locked ? " [locked]" : "");
}

// True when another thread cannot take the lock now: the lock is recursive,
// so the holding thread itself would always get it.
inline bool heldElsewhere(CppLock& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.tryEnter();
        if (taken)
            lock.exit();
    }).join();
    return !taken;
}

// An effect with four parameters (values 0.1, 0.2, ...) that records what it
// is asked. processBlock writes 2 x input to the outputs of the channels it
// is handed. Recording reserves room up front and stops when it is full.
class FakeFx : public IFxCommon {
public:
    static constexpr int32_t kParameters = 4;

    struct Block {
        int32_t channels;
        int32_t frames;
        const float* input0;
        const float* output0;
        const float* aux0;
        bool locked;
    };

    FakeFx() {
        calls.reserve(64);
        blocks.reserve(64);
    }

    // Set by the test once the node exists: tells whether its lock is held.
    std::function<bool()> lockHeld;
    // Also probe the lock in processBlock (a thread per call: keep it out of
    // allocation-guarded scopes).
    bool probeBlocks = false;
    std::vector<FxCall> calls;
    std::vector<Block> blocks;
    float values[kParameters] = {0.1f, 0.2f, 0.3f, 0.4f};

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const FxCall& c : calls)
            out.push_back(c.what);
        return out;
    }

    void setParameter(int32_t index, float value) override {
        record("setParameter(" + std::to_string(index) + ")");
        if (index >= 0 && index < kParameters)
            values[index] = value;
    }
    float getParameter(int32_t index) override {
        record("getParameter(" + std::to_string(index) + ")");
        return values[index];
    }
    std::wstring getParameterText(int32_t index) override {
        record("getParameterText(" + std::to_string(index) + ")");
        return L"text " + std::to_wstring(index);
    }
    int32_t getNumParameters() override { return kParameters; }
    void refresh() override { record("refresh"); }
    std::wstring getParameterName(int32_t index) override {
        record("getParameterName(" + std::to_string(index) + ")");
        return L"name " + std::to_wstring(index);
    }
    void sampleRateChanged() override { record("sampleRateChanged"); }
    void setSampleRate(float rate) override { record("setSampleRate(" + number(rate) + ")"); }
    void processBlock(const FxBlock& b) override {
        if (blocks.size() < blocks.capacity())
            blocks.push_back({b.channels, b.frames, b.inputs[0], b.outputs[0], b.aux[0],
                              probeBlocks && lockHeld && lockHeld()});
        for (int32_t c = 0; c < b.channels; ++c)
            for (int32_t i = 0; i < b.frames; ++i)
                b.outputs[c][i] = 2.0f * b.inputs[c][i];
    }
    void setEnabled(bool enabled) override { record(enabled ? "setEnabled(true)" : "setEnabled(false)"); }
    float getTempo() override { return 120.0f; }
    void setTempo(float bpm) override { record("setTempo(" + number(bpm) + ")"); }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        record("getMeterValue(" + std::to_string(kind) + "," + std::to_string(size) + ")");
        if (destination && size > 0)
            destination[0] = 0x5A;
        return true;
    }
    int32_t getMeterKind(int32_t kind) override {
        record("getMeterKind(" + std::to_string(kind) + ")");
        return 8;
    }
    bool copyIR(int32_t, uint8_t*, int32_t) override { return false; }
    int32_t getIRLength(int32_t) override { return 0; }
    bool setIR(int32_t, const uint8_t*, int32_t) override { return false; }

private:
    static std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void record(std::string what) {
        if (calls.size() < calls.capacity())
            calls.push_back({std::move(what), lockHeld ? lockHeld() : false});
    }
};

// An effect node that lets the test see its lock.
class LockVisibleFx : public CFx {
public:
    using CFx::CFx;
    CppLock& lock() { return nodeLock(); }
};

// A node over a FakeFx, with the fake's lock probe wired to the node.
struct FakeNode {
    explicit FakeNode(IFxDescriptor* descriptor = nullptr) {
        auto owned = std::make_unique<FakeFx>();
        fx = owned.get();
        node = std::make_unique<LockVisibleFx>(descriptor, std::move(owned));
        fx->lockHeld = [n = node.get()] { return heldElsewhere(n->lock()); };
    }
    FakeFx* fx;
    std::unique_ptr<LockVisibleFx> node;
};

class RecordingObserver : public IFxObserver {
public:
    std::vector<std::string> calls;
    void stateChanged(CFx* fx) override { calls.push_back(fx ? "stateChanged(" + fx->getName() + ")" : "stateChanged(null)"); }
    void parameterChanged(CFx* fx, int32_t index) override {
        calls.push_back("parameterChanged(" + (fx ? fx->getName() : std::string("null")) + "," +
                        std::to_string(index) + ")");
    }
};

}  // namespace zorv::test
