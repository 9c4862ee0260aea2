#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsp/designer/pedal/ReverseReader.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/framework/PitchVoice.h"
#include "dsp/pedals/delay/DelayLine.h"
#include "dsp/pedals/delay/DelayTime.h"

// The delay stage of a designed delay pedal ("ZPDelay.DelayI"): one stereo
// effect whose mode selects one of seven delay engines behind 32 parameters.
//
// | mode | name        | engine                                                                 |
// |------|-------------|------------------------------------------------------------------------|
// | 0    | "Digital"   | main line, modulated fractional read; high shelf on the output         |
// | 1    | "Analog"    | main line with a one-pole in the loop; four-filter tone chain on output |
// | 2    | "Reverse"   | input shifted a little in pitch, main line read backwards in crossfaded segments; one-pole on output |
// | 3    | "Stereo"    | two lines, each with its own time and feedback                         |
// | 4    | "Pingpong"  | the two lines of mode 3, feedback crossed                              |
// | 5, 6 | "Tape", "Multi-tap" | tape heads: pass the input through for now                     |
//
// | p     | role                 | mapping (v limited to 0..1 at use, NaN as 0)           | default | text |
// |-------|----------------------|--------------------------------------------------------|---------|------|
// | 0     | mode                 | round(6v), halves away from zero; then refresh        | 0       | mode name |
// | 1     | sync                 | free above 0.5; re-applies p4 and p10                  | 1.0     | "ON" below 0.5, else "OFF" |
// | 2     | modulation depth     | fs·0.002·v samples                                     | 0       | 10v |
// | 3     | modulation rate      | taper(v)·9.9 + 0.1 Hz                                  | 0       | 10v |
// | 4     | time 1               | free (2.9v + 0.1)·fs, synced a tempo division          | 0.6     | division, or "%1.0fms" |
// | 5     | feedback             | v                                                      | 0.6     | v |
// | 6     | level                | v                                                      | 1.0     | 10v |
// | 7     | wet pan              | ≤ 0.5: left 1, right 2v; else right 1, left 2(1 − v)   | 0.5     | "0", "%dL", "%dR" |
// | 8     | crossfade shape      | v                                                      | 0       | 10v |
// | 9     | pitch (mode 2)       | v − 0.5 semitones to both voices                       | 0.5     | 10v |
// | 10    | time 2               | as time 1                                              | 0.6     | as p4 |
// | 11    | feedback 2           | v                                                      | 0.6     | v |
// | 12    | right level          | v                                                      | 1.0     | 10v |
// | 13    | tape head selection  | int(1000v)                                             | 0.006   | "Mode: %d" of selection + 1 |
// | 14    | tape head feedback   | heads 1–3                                              | 0.5     | 10v |
// | 15    | tape head jitter     | (0.0004v + 0.0003)·44100 / (0.0002v + 0.0001)·44100    | 0.5     | 10v |
// | 16–19 | head times           | computed, used by no head                              | 0       | v |
// | 20–23 | head 1–4 feedback    | v                                                      | 0       | v |
// | 24–27 | –                    | stored only                                            | 0       | v |
// | 28–31 | multi-tap heads 1–4  | on below 0.5                                           | 0       | v |
//
// Order: the constructor refreshes, designs the shelves and the 3500 Hz
// one-poles, stores p1, p5, p6, p8 and p9, sets p4, p11, p10, p12, p7, p15,
// p13, p14 and last p0 (whose refresh leaves the head feedbacks 0 while p14
// reads 0.5), then prepares. setParameter works, then stores. prepare clears
// the lines, rewinds the main write position and the reverse reader (which
// also ends a crossfade: the ramp is rebuilt for the new rate), configures
// both voices (warming them at the first preparation only; their contents
// are never cleared), then sets depth, time 1 and time 2 again and designs
// every filter already designed for the new rate, so an echo keeps its length
// in seconds and the shelf its corner. The Analog chain gets coefficients
// only from a tempo notification; until then it passes the signal.
//
// Every line is a DelayLine: times are held to [1, N − 2] by the line and
// every modulated read (and the reverse trigger) to [0, N − 2].
class FxZorvPedalDelayI final : public FxCommon {
public:
    enum Mode : int32_t { digital, analog, reverse, stereo, pingpong, tape, multiTap };
    static constexpr int32_t kModeCount = 7;

    static constexpr int32_t kMode = 0;
    static constexpr int32_t kSync = 1;
    static constexpr int32_t kDepth = 2;
    static constexpr int32_t kRate = 3;
    static constexpr int32_t kTime1 = 4;
    static constexpr int32_t kFeedback = 5;
    static constexpr int32_t kLevel = 6;
    static constexpr int32_t kPan = 7;
    static constexpr int32_t kShape = 8;
    static constexpr int32_t kPitch = 9;
    static constexpr int32_t kTime2 = 10;
    static constexpr int32_t kFeedback2 = 11;
    static constexpr int32_t kRightLevel = 12;
    static constexpr int32_t kHeadSelection = 13;
    static constexpr int32_t kHeadFeedback = 14;
    static constexpr int32_t kHeadJitter = 15;
    static constexpr int32_t kHeadTime1 = 16;        // 16..19
    static constexpr int32_t kHeadFeedback1 = 20;    // 20..23
    static constexpr int32_t kMultiTapSwitch1 = 28;  // 28..31
    static constexpr int32_t kParameterCount = 32;
    static constexpr int32_t kHeadCount = 4;

    static constexpr int32_t kLineLength = DelayLine::kCapacity;  // 6.01 s at 44100 Hz

    // Glides: the delay 1 % per sample, snapping within 0.0001 samples; the
    // oscillator's rate 1 % and depth 0.05 % per sample.
    static constexpr double kDelayGlide = 0.01;
    static constexpr double kDelaySnap = 0.0001;
    static constexpr float kRateGlide = 0.01f;
    static constexpr float kDepthGlide = 0.0005f;
    static constexpr float kDepthScale = 0.002f;  // seconds of modulation depth at full knob

    // The Digital shelf darkens everything above 1500 Hz by 1.8 dB.
    static constexpr float kShelfDb = -1.8000004f;
    static constexpr float kShelfHz = 1500.0f;
    static constexpr float kShelfSlope = 1.0f;
    // Damping of the Analog repeats: 3500 Hz from construction, 3000 Hz once
    // a tempo notification has designed the Analog chain.
    static constexpr float kDampingHz = 3500.0f;
    static constexpr float kAnalogDampingHz = 3000.0f;

    // The voices of the Reverse mode: sequence, seek window and overlap in ms.
    static constexpr int kSequenceMs = 50;
    static constexpr int kSeekWindowMs = 25;
    static constexpr int kOverlapMs = 10;
    // p9 shifts by at most half a semitone either way.
    static constexpr double kPitchRangeOctaves = 0.5 / 12.0;

    FxZorvPedalDelayI();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Zeroes the four lines and the tape-head memory (only what was written
    // since the last clear); indices, delays, last outputs, oscillator,
    // filters, voices and the crossfade continue.
    void refresh() override;
    void processBlock(const FxBlock& block) override;
    // Designs the shelves, the Analog chain and the 3000 Hz damping, then
    // sets time 1 and time 2 again.
    void tempoChanged() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void prepare() override;

    // --- read-outs for tests and measurement ---------------------------------
    int32_t mode() const noexcept { return mode_.load(std::memory_order_relaxed); }
    float time1() const noexcept { return mainLeft_.target(); }
    float time2() const noexcept { return stereoRight_.target(); }
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float wetLeft() const noexcept { return wetLeft_.load(std::memory_order_relaxed); }
    float wetRight() const noexcept { return wetRight_.load(std::memory_order_relaxed); }
    float headFeedback(int32_t head) const noexcept;
    float headTime(int32_t head) const noexcept;
    float jitterMinimum() const noexcept { return jitterMin_.load(std::memory_order_relaxed); }
    float jitterMaximum() const noexcept { return jitterMax_.load(std::memory_order_relaxed); }
    const DelayLine& mainLine(int32_t channel) const noexcept { return channel == 0 ? mainLeft_ : mainRight_; }
    const DelayLine& stereoLine(int32_t channel) const noexcept { return channel == 0 ? stereoLeft_ : stereoRight_; }
    const ReverseReader& reverseReader() const noexcept { return reader_; }
    const PitchVoice& voice(int32_t channel) const noexcept { return voices_[channel == 0 ? 0 : 1]; }
    const FiltBiQuad& shelf(int32_t channel) const noexcept { return shelves_[channel == 0 ? 0 : 1]; }
    const FiltOnePole& damping(int32_t channel) const noexcept { return damping_[channel == 0 ? 0 : 1]; }
    // Stage k (0..3) of a channel's Analog chain.
    const FiltBiQuad& analogStage(int32_t channel, int32_t k) const noexcept {
        return (channel == 0 ? analogLeft_ : analogRight_)[static_cast<std::size_t>(std::clamp(k, 0, 3))];
    }
    // Every current delay takes its target at once (measurements that need
    // the glides settled: a float glide rests a few ulps short of a long time).
    void settleDelays() noexcept;

private:
    // One head of the tape modes: its line, its feedback and whether the line
    // holds anything since its last clear.
    struct TapeHead {
        DelayLine line;
        std::atomic<float> feedback{0.0f};
        std::atomic<bool> written{false};
        void reset() noexcept;
    };

    // The oscillator shared by modes 0 to 4: a cosine of the gliding rate,
    // scaled by the gliding depth, on a sample counter that returns to 0 once
    // a period has passed.
    struct Oscillator {
        float rate = 0.0f;   // Hz
        float depth = 0.0f;  // samples
        float value = 0.0f;  // samples
        int32_t phase = 0;
        float step(float rateTarget, float depthTarget, float fs) noexcept;
    };

    // What the chain reads once per block.
    struct BlockSettings {
        float feedback, feedback2, level, rightLevel, wetLeft, wetRight, shape;
        float rateTarget, depthTarget, fs;
    };

    void applyParameter(int32_t index, float value);
    float delaySamples(float value) noexcept;
    void designShelves() noexcept;
    void designAnalogChain() noexcept;
    BlockSettings blockSettings() const noexcept;
    void processPiece(const float* x0, const float* x1, float* y0, float* y1, int32_t n) noexcept;
    template <bool Analog, bool Stereo>
    void runMainLine(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                     int32_t n) noexcept;
    template <bool Stereo>
    void runReverse(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                    int32_t n) noexcept;
    template <bool PingPong, bool Stereo>
    void runLinePair(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                     int32_t n) noexcept;
    static void clearIfWritten(DelayLine& line, std::atomic<bool>& written) noexcept;

    // Values as set.
    std::array<std::atomic<float>, kParameterCount> parameters_{};
    std::atomic<int32_t> mode_{digital};

    // Tape members (the tape modes).
    std::atomic<int32_t> headSelection_{0};
    std::array<std::atomic<float>, kHeadCount> headTimes_{};
    std::atomic<float> jitterMin_{0.0f};
    std::atomic<float> jitterMax_{0.0f};

    std::atomic<float> level_{0.0f};
    std::atomic<float> rightLevel_{0.0f};
    std::atomic<float> syncSwitch_{0.0f};
    std::atomic<float> wetLeft_{0.0f};
    std::atomic<float> wetRight_{0.0f};
    DelayTime times_{DelayTime::SyncWhen::atOrBelowHalf, DelayTime::SyncWhen::belowHalf, DelayTime::MsLabel::whole};

    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    Oscillator oscillator_;

    std::array<TapeHead, kHeadCount> heads_;
    std::array<FloatBuffer, kHeadCount> headOutputs_;

    std::atomic<float> feedback_{0.0f};
    std::atomic<float> feedback2_{0.0f};
    std::atomic<float> shape_{0.0f};
    float pitchOffset_ = 0.0f;  // semitones, message thread only

    // The line pair of modes 3 and 4: left plays time 1, right time 2.
    DelayLine stereoLeft_;
    DelayLine stereoRight_;
    // The main lines of modes 0 to 2 share one write position and the left
    // line's current delay (time 1).
    DelayLine mainLeft_;
    DelayLine mainRight_;
    std::array<std::atomic<bool>, 2> mainWritten_{};
    std::array<std::atomic<bool>, 2> stereoWritten_{};
    // The most recent samples read from the active lines, fed back into the
    // next write by every mode 0 to 4.
    float lastLeft_ = 0.0f;
    float lastRight_ = 0.0f;

    ReverseReader reader_;
    std::array<PitchVoice, 2> voices_;
    std::array<FloatBuffer, 2> shifted_;

    // [0], [1] the Digital shelves; the Analog chains: high-pass 100 Hz,
    // peak −4.05 dB at 251 Hz, peak +1.92 dB at 774 Hz, low-pass 4000 Hz.
    std::array<FiltBiQuad, 2> shelves_;
    std::array<FiltBiQuad, 4> analogLeft_;
    std::array<FiltBiQuad, 4> analogRight_;
    // The Analog damping and the Reverse output low-pass, one per channel.
    std::array<FiltOnePole, 2> damping_;
    std::atomic<bool> analogDesigned_{false};
};
