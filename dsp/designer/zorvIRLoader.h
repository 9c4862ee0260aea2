#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/ResponseHandover.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"

// The stage that plays a user's cabinet impulse response in place of a
// modelled cabinet: the convolution, a gliding delay of up to 20 ms (to line
// the loaded cabinet up with another path), an optional low and high cut, and
// a blend with the dry input at an output level. Registered as
// "zorv.IRLoader".
//
// The family's one stereo stage: it reports two output channels, so the
// wrapper keeps one instance, and each channel has its own convolution, delay
// line and filters under one parameter set and one response.
//
// The response comes in and goes out through the data block of kind 0 (32-bit
// floats in the machine's order, sizes in bytes) and is stored whole; the
// convolution plays its first 64..2048 samples (parameter 7). The played
// response is rebuilt on the caller's thread, for both channels at once, and
// taken by the audio thread at its next block (ResponseHandover), so the old
// one plays until then and the new one starts from an empty history.
//
// Parameters follow the stage frame (stored, applied at the next block), with
// two exceptions: parameter 7 rebuilds the played response in setParameter
// itself, on the caller's side where the store lives, and prepare applies only
// 1, 3 and 6 again (the rate-dependent ones).
class zorvIRLoader final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 8;
    static constexpr int32_t kChannels = 2;

    static constexpr int32_t kWet = 0;
    static constexpr int32_t kLowCut = 1;
    static constexpr int32_t kHighCut = 3;
    static constexpr int32_t kLevel = 5;
    static constexpr int32_t kDelay = 6;
    static constexpr int32_t kLength = 7;

    // A new stage holds a unit impulse of this length: the convolution is the identity.
    static constexpr int kInitialTaps = 256;
    // The played length: 64 samples at 0, 2048 at 1.
    static constexpr int kShortestTaps = 64;
    static constexpr int kLongestTaps = 2048;
    // The delay line: room for 20 ms at any rate the graph hands over, kept
    // across rate changes.
    static constexpr int kLineLength = 265041;

    zorvIRLoader();

    void setParameter(int32_t index, float value) override;
    std::wstring getParameterText(int32_t index) override;
    void getNumOutputChannels(int32_t& mode) override { mode = kChannels; }
    void prepare() override;

    // The response as bytes (kind 0). Caller's thread.
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getIRLength(int32_t kind) override;
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override;

    // One channel's running state, in chain order.
    struct Channel {
        FloatBuffer scratch;  // the convolution's output, reserved for 4096
        FloatBuffer line;     // kLineLength samples
        int32_t write = 0;
        double delay = 0.0;  // the smoothed delay in samples
        FiltBiQuad lowCut;   // high-pass, Q 1.0
        FiltBiQuad highCut;  // low-pass, Q 1.0
    };
    // The blocks: both channels, then what they share.
    struct Blocks {
        std::array<Channel, kChannels> channels;
        double delayTarget = 0.0;  // samples
        float lowCutHz = 0.0f;
        float highCutHz = 0.0f;
        bool lowCutOn = false;
        bool highCutOn = false;
        float wet = 1.0f;   // m
        float level = 1.0f;  // L
    };
    // Read-only view for measurement and tests (audio-thread state).
    const Blocks& blocks() const noexcept { return blocks_; }
    // The convolver a channel plays (audio-thread state).
    const IrBuffer& activeResponse(int channel) noexcept { return response_.active(static_cast<std::size_t>(channel)); }
    // The length of the response last built for playing. Caller's thread.
    int usedLength();

protected:
    void apply(int32_t index, float value) override;
    void processStage(const FxBlock& block) override;

private:
    static constexpr int32_t kResponseKind = 0;

    // Builds the played response from the store and the stored parameter 7
    // and hands it over. Caller's thread, under storeLock_.
    void rebuild();
    void processChannel(Channel& c, IrBuffer& response, const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    ResponseHandover<kChannels> response_;

    // Caller's side, never read by the audio thread: the response as last
    // set, the set that the next rebuild fills (reserved like the handed-over
    // ones, so a rebuild allocates nothing), and the length it played. The
    // lock keeps two callers (the page and a controller) from building at once.
    std::mutex storeLock_;
    std::vector<float> store_;
    ResponseHandover<kChannels>::Set built_;
    int usedLength_ = 0;
};
