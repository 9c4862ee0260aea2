#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/EarlyReflectionRing.h"
#include "dsp/pedals/delay/revmodel.h"

// A stereo reverb with four room types. The early-reflection ring (its sum
// shelved) and the comb/all-pass tail (each side shelved) run in parallel on
// the same input; they mix at the type's weights, are scaled by the level
// knob, low-passed by the tone knob, and the dry input joins at unity.
// Registered as "VESK.DigitalReverb".
//
// | index | role      | text                                   | mapping of v (limited to 0..1 at use)     | default |
// |-------|-----------|----------------------------------------|-------------------------------------------|---------|
// | 0     | level     | "%1.1f" of v × 10                      | gain of the mixed reverb                  | 0.3     |
// | 1     | tone      | "%1.1f" of v × 10                      | low-pass (0 dB, 500 + 7500v Hz, Q 0.7)    | 0.6     |
// | 2     | size      | "%1.1f" of v × 10                      | roomSize (min + (max − min)·v)·0.28 + 0.7 | 0.3     |
// | 3     | room type | "ROOM" < 0.4, "CHAMBER" < 0.5, "HALL"  | code int(v·10) in float; 3..6 select the  | 0.41    |
// |       |           | < 0.6, else "PLATE"                    | type, other codes keep the one in force   |         |
//
// The text compares with 0.4 and 0.6 in double and with 0.5 in float, so
// 0.7 reads "PLATE" while its code (7, a float product) keeps the type.
//
// Order of set-up: refresh, prepare with every parameter 0 (no type is
// chosen: the range and weights start as CHAMBER's), then level, tone, size
// and type. setParameter acts, then stores. prepare clears the ring and the
// tail, places the taps for the rate, then applies parameters 0 to 3 again;
// when the stored type chooses none, the type in force designs its shelves
// again for the new rate. refresh clears the ring and the tail, damping
// states included.
class FxDigitalReverb final : public FxCommon {
public:
    static constexpr int32_t kLevel = 0;
    static constexpr int32_t kTone = 1;
    static constexpr int32_t kSize = 2;
    static constexpr int32_t kType = 3;
    static constexpr int32_t kParameterCount = 4;
    static constexpr std::array<float, kParameterCount> kDefaults = {0.3f, 0.6f, 0.3f, 0.41f};

    static constexpr float kToneLowestHz = 500.0f;
    static constexpr float kToneSpanHz = 7500.0f;
    static constexpr float kToneQ = 0.7f;
    static constexpr double kEarlyFeedback = 0.3;

    // One shelf: gain dB, frequency Hz, slope argument (4 is S = 1).
    struct Shelf {
        float gainDb;
        float frequency;
        float slope;
    };
    // One room type, selected by its code.
    struct RoomType {
        int32_t code;
        const wchar_t* text;
        float sizeMin, sizeMax;
        float earlyLevel, tailLevel;
        float damp, wet;  // written into the tail directly, without the setters' scaling
        Shelf early, tail;
    };
    static constexpr std::array<RoomType, 4> kRoomTypes = {{
        {3, L"ROOM", 0.4f, 0.8f, 0.999f, 0.7f, 0.8f, 2.1f, {-12.5f, 1500.0f, 2.0f}, {-6.0f, 4500.0f, 2.0f}},
        {4, L"CHAMBER", 0.75f, 0.85f, 0.899f, 0.899f, 0.5f, 2.1f, {-6.0f, 1750.0f, 2.0f}, {-6.0f, 3000.0f, 2.0f}},
        {5, L"HALL", 0.82f, 0.96f, 0.699f, 0.999f, 0.08f, 0.96f, {-12.5f, 1424.0f, 1.0f}, {-12.0f, 1800.0f, 1.0f}},
        {6, L"PLATE", 0.82f, 0.96f, 0.499f, 0.999f, 0.07f, 2.1f, {-12.5f, 1424.0f, 2.0f}, {-1.5f, 6000.0f, 2.0f}},
    }};

    FxDigitalReverb();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void refresh() override;
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    // Channels 0 and 1 (a one-channel record runs channel 0 only); further
    // channels pass from input to output. An output may be its own input.
    void processBlock(const FxBlock& block) override;

    // The type code of a value: int(v·10), a float product of the limited value.
    static int32_t typeCode(float v) noexcept;
    // The type a code selects, or null.
    static const RoomType* roomTypeFor(int32_t code) noexcept;
    // The text of a type value.
    static const wchar_t* typeText(float v) noexcept;

    // Read-only views for measurement and tests.
    const revmodel& reverb() const noexcept { return reverb_; }
    const EarlyReflectionRing& earlyRing() const noexcept { return early_; }
    int32_t roomType() const noexcept { return roomType_.load(std::memory_order_relaxed); }
    float toneFrequency() const noexcept { return toneFrequency_.load(std::memory_order_relaxed); }
    const FiltBiQuad& toneLowPass() const noexcept { return toneLowPassLeft_; }
    const FiltBiQuad& earlyShelf() const noexcept { return earlyShelf_; }
    const FiltBiQuad& tailShelf() const noexcept { return tailShelfLeft_; }
    float earlyLevel() const noexcept { return earlyLevel_.load(std::memory_order_relaxed); }
    float tailLevel() const noexcept { return tailLevel_.load(std::memory_order_relaxed); }

private:
    void applyParameter(int32_t index, float value);
    void applyRoomSize() noexcept;
    void selectType(const RoomType& type);
    void designShelves(const RoomType& type);
    // At most kMaxFxFrames frames of one or two channels.
    void processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;

    std::array<std::atomic<float>, kParameterCount> parameters_{};
    FiltBiQuad tailShelfLeft_, tailShelfRight_;
    FiltBiQuad earlyShelf_;
    FiltBiQuad toneLowPassLeft_, toneLowPassRight_;
    EarlyReflectionRing early_;  // the ring, the taps and the write position
    FloatBuffer earlyBuffer_;    // the chunk's early reflections
    FloatBuffer dryLeft_, dryRight_;  // the dry of an output that is its own input
    std::atomic<float> level_{0.0f};
    std::atomic<float> toneFrequency_{kToneLowestHz};
    std::atomic<int32_t> roomType_{0};
    revmodel reverb_;
    float sizeValue_ = 0.0f;
    // The range and weights start as CHAMBER's: prepare and the size default
    // read them before any type is chosen.
    float roomSizeMin_ = kRoomTypes[1].sizeMin;
    float roomSizeMax_ = kRoomTypes[1].sizeMax;
    std::atomic<float> earlyLevel_{kRoomTypes[1].earlyLevel};
    std::atomic<float> tailLevel_{kRoomTypes[1].tailLevel};
    const RoomType* typeInForce_ = nullptr;
};
