#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/dynamics/ITuner.h"

struct kiss_fftr_state;

// The chromatic tuner: a phase vocoder on a short-time transform.
//
// Every 2048 input samples the newest block is decimated (every D-th sample,
// D = round(rate / 11512), so the analysed rate stays near 11.5 kHz at every
// device rate) into an 8192-sample history, which is normalised, windowed
// (periodic Hamming) and transformed. The phase advance of each bin since the
// previous frame refines its frequency far below the bin width: frames are
// exactly 2048 input samples apart, so a steady partial advances by 2π·f·2048/fs.
// The lowest strong spectral peak is the candidate fundamental; it is
// accepted within half a semitone of an equal-tempered note between 20 and
// 1800 Hz and then named from the note table of the chosen scale.
//
// Every buffer and the transform plan are made at construction; prepare and
// process allocate nothing. Each tuner has its own note table, copied from
// one constant table, so tuners never move each other's readings.
class Tuner final : public ITuner {
public:
    static constexpr int kFrameOrder = 13;
    static constexpr int kFrameLength = 1 << kFrameOrder;  // N, in decimated samples
    static constexpr int kHalfLength = kFrameLength / 2;
    static constexpr int kAnalysedBins = 3072;
    static constexpr int kBlockLength = 2048;  // input samples per analysis
    static constexpr int kMaxPeaks = 8;
    static constexpr int kNoteCount = 84;  // C0 .. B6
    static constexpr int kA4Entry = 57;
    // The decimation D = round(rate / kDecimationRate), which must be at least 1.
    static constexpr double kDecimationRate = 11512.0;
    static constexpr float kLowestRate = 5756.0f;

    struct Note {
        int32_t name = 0;  // pitch class 0..11, C first
        int32_t octave = 0;
        float frequency = 0.0f;
    };
    using NoteTable = std::array<Note, kNoteCount>;

    // Throws std::bad_alloc when the buffers or the plan cannot be made.
    Tuner();
    ~Tuner() override;
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;

    void setReferenceA4(float hz) override;
    void setScale(int32_t kind) override;
    void setTranspose(int32_t steps) override;
    void reservedSetting(int32_t) override {}
    void setSampleRate(float hz) override;
    float getCents() const override { return cents_; }
    float getOctave() const override { return static_cast<float>(octave_); }
    bool hasPitch() const override { return noPitch_ == 0; }
    float getFrequency() const override { return frequency_; }
    int32_t getNoteIndex() const override { return noteIndex_; }
    void process(const float* const* channels, const float* const* second, int32_t frames) override;
    void processMono(const float* samples, int32_t frames) override;
    void prepare() override;
    void setParameter(int32_t id, float value) override;
    float getParameter(int32_t id) const override;
    std::wstring getParameterName(int32_t id) const override;
    std::wstring getParameterText(int32_t id) const override;
    int32_t reservedQuery() const override { return 1; }

    // The equal-tempered table at A4 = 440 Hz that every tuner starts from.
    static const NoteTable& pristineNotes();

    // --- state, for tests ---------------------------------------------------
    const NoteTable& notes() const noexcept { return notes_; }
    float pitchClassFrequency(int k) const noexcept { return pitchClass_[static_cast<size_t>(k)]; }
    int32_t scaleKind() const noexcept { return scaleKind_; }
    int decimation() const noexcept { return decimation_; }
    float decimatedRate() const noexcept { return decimatedRate_; }
    float sampleRate() const noexcept { return sampleRate_; }
    float magnitudeThreshold() const noexcept { return threshold_; }
    float normalisationFloor() const noexcept { return normalisationFloor_; }

private:
    // Takes up to 2048 - fill samples into the collect buffer, parks the rest,
    // and analyses once the collect buffer is full. frames <= 2048.
    void collect(const float* samples, int frames) noexcept;
    void analyse() noexcept;
    void decimateIntoHistory() noexcept;
    void transformFrame() noexcept;
    void refineBins() noexcept;
    int findPeaks(float strongest) noexcept;
    // The reading for F0, or only the no-pitch flag when it is not accepted.
    void judge(float f0, int peakCount) noexcept;
    void rebuildNoteFrequencies() noexcept;

    float sampleRate_ = 0.0f;
    int fill_ = 0;
    int taken_ = 0;
    int overflowCount_ = 0;

    int noteIndex_ = 0;
    int octave_ = 1;
    float frequency_ = 0.0f;
    float cents_ = 0.0f;

    FloatBuffer collect_;        // 2048 input samples
    FloatBuffer frame_;          // 8192 decimated samples: the history
    FloatBuffer overflow_;       // samples of a block past the collect buffer
    FloatBuffer window_;         // 8192
    FloatBuffer work_;           // 8192: the normalised, windowed frame
    FloatBuffer real_;           // 4096
    FloatBuffer imag_;           // 4096
    FloatBuffer magnitude_;      // 3072
    FloatBuffer previousPhase_;  // 3072
    FloatBuffer phase_;          // 3072
    FloatBuffer binFrequency_;   // 3072
    FloatBuffer slope_;          // 3072
    FloatBuffer phaseDifference_;  // 3072

    int32_t scaleKind_ = 0;
    int noPitch_ = 1;
    bool strongestBinMode_ = false;
    int decimation_ = 0;  // 0: not prepared
    int hop_ = kBlockLength;
    float decimatedRate_ = 0.0f;
    float referenceA4_ = 440.0f;
    std::array<float, kMaxPeaks> peaks_{};
    float binWidth_ = 0.0f;
    float expectedAdvance_ = 0.0f;
    float threshold_ = 0.003f;
    float normalisationFloor_ = 0.05f;
    float unusedSetting_ = 0.0f;  // setting 6, kept as given × 0.1

    kiss_fftr_state* plan_ = nullptr;
    std::vector<float> spectrum_;  // N/2 + 1 complex values, interleaved

    std::array<float, 12> pitchClass_{};  // C4..B4 of the current scale
    NoteTable notes_{};
};
