/*
 * Lets a test see what a manager hands to its effects. An effect made from managerRegistry's
 * RecordingFx entries writes each call it records into one static FxRecord, and the block, tempo,
 * rate and enable calls then go on to fxDummy. HostBlock supplies the audio: a known ramp as input
 * and a sentinel in the outputs, so changed and untouched samples can be told apart. The record
 * keeps its counts from test to test until reset is called.
 */
#pragma once

// Shared pieces of the processor manager tests: a recording pass-through
// effect, registries of stand-ins under the processor's ids, and host blocks.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/fxDummy.h"
#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "tests/support/StandInEffects.h"

namespace zorv::test {

// What the recording effects of a test saw (one set at a time; no allocation).
struct FxRecord {
    int tempoCalls = 0;
    float lastTempo = 0.0f;
    int rateCalls = 0;
    float lastRate = 0.0f;
    int enables = 0;
    bool enabled = false;
    int blocks = 0;
    int lastChannels = 0;
    const float* lastInput = nullptr;
    const float* lastAux = nullptr;
    // -1 means that no call has come yet, since 0 could be a real size.
    int lastMeterSize = -1;
    int lastCopySize = -1;
    int lastSetSize = -1;
    int lastChannel = -1;

    // Creates the record on first use and returns the same object afterwards, so the calls of two
    // RecordingFx instances add up in the same counts.
    static FxRecord& current() {
        static FxRecord record;
        return record;
    }
    static void reset() { current() = FxRecord{}; }
};

// A stereo pass-through with 64 parameters that records what it is asked
// and offers 8-byte read-outs and data blocks.
class RecordingFx : public fxDummy {
public:
    void processBlock(const FxBlock& block) override {
        FxRecord& r = FxRecord::current();
        ++r.blocks;
        r.lastChannels = block.channels;
        // Keeps addresses, not samples; they may dangle once the block's buffers are gone.
        r.lastInput = block.inputs[0];
        r.lastAux = block.aux[0];
        fxDummy::processBlock(block);
    }
    void setTempo(float bpm) override {
        ++FxRecord::current().tempoCalls;
        FxRecord::current().lastTempo = bpm;
        fxDummy::setTempo(bpm);
    }
    void setSampleRate(float rate) override {
        ++FxRecord::current().rateCalls;
        FxRecord::current().lastRate = rate;
        fxDummy::setSampleRate(rate);
    }
    void setEnabled(bool enabled) override {
        ++FxRecord::current().enables;
        FxRecord::current().enabled = enabled;
        fxDummy::setEnabled(enabled);
    }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    int32_t getMeterKind(int32_t kind) override { return kind == 3 ? 8 : 0; }
    // Notes the size even when it refuses. Kind 3 gives two floats, the 8 bytes that getMeterKind
    // announces; a smaller destination gets false and stays unwritten.
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override {
        FxRecord::current().lastMeterSize = size;
        if (kind != 3 || size < 8)
            return false;
        const float values[2] = {0.625f, -1.5f};
        std::memcpy(destination, values, sizeof values);
        return true;
    }
    int32_t getIRLength(int32_t kind) override { return kind == 5 ? 12 : 0; }
    // Fills as many bytes as asked, whatever the kind, each with its own index: 12 bytes become 0
    // to 11, and the values wrap after 255.
    bool copyIR(int32_t, uint8_t* destination, int32_t size) override {
        FxRecord::current().lastCopySize = size;
        for (int32_t i = 0; i < size; ++i)
            destination[i] = static_cast<uint8_t>(i);
        return true;
    }
    // Accepts any data but keeps only its size.
    bool setIR(int32_t, const uint8_t*, int32_t size) override {
        FxRecord::current().lastSetSize = size;
        return true;
    }
};

// The stand-ins a manager needs, the noise gate recording.
inline DSPLib::FxRegistry managerRegistry() {
    DSPLib::FxRegistry registry =
        standInRegistry({"Dummy", "zorv.filter", "zorv.roomControl", "zorv.humReduction", "VESK.EQ4"});
    registry.add<RecordingFx>("zorv.noisegate");
    registry.add<RecordingFx>("zorv.toneMatching");
    return registry;
}

// Host buffers: channel c holds x(i) = (c + 1) * (i + 1) / 1024 - 0.25, the
// outputs a sentinel.
struct HostBlock {
    static constexpr float kSentinel = -7.0f;

    // out takes its size from in, so in must stay declared first: members are initialised in the
    // order of declaration.
    HostBlock(int channels, int frames) : in(static_cast<size_t>(channels)), out(in.size()) {
        for (int c = 0; c < channels; ++c) {
            in[static_cast<size_t>(c)].resize(frames);
            out[static_cast<size_t>(c)].resize(frames);
            for (int i = 0; i < frames; ++i)
                in[static_cast<size_t>(c)][i] = input(c, i);
        }
        reset();
    }
    // Small multiples of 1/1024 are exact in a float, so tests can compare with EXPECT_EQ:
    // input(1, 255) is 2 * 256 / 1024 - 0.25 = 0.25. For valid indexes the result stays above
    // -0.25 and cannot equal the sentinel.
    static float input(int c, int i) { return static_cast<float>(c + 1) * static_cast<float>(i + 1) / 1024.0f - 0.25f; }
    void reset() {
        for (FloatBuffer& b : out)
            for (int i = 0; i < b.size(); ++i)
                b[i] = kSentinel;
    }
    // The result points into in and out, so it is usable only while this HostBlock lives and its
    // vectors keep their size.
    qz::audioprocessor::AudioBuffers buffers() {
        return {static_cast<int32_t>(in.size()), in.data(), out.data(), nullptr};
    }
    // Needs at least one channel.
    int frames() const { return in[0].size(); }

    std::vector<FloatBuffer> in;
    std::vector<FloatBuffer> out;
};

}  // namespace zorv::test
