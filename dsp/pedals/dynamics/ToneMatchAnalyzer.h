#pragma once

#include <cstdint>

#include "dsp/framework/FloatBuffer.h"

struct kiss_fftr_state;

// The spectral side of tone matching: it learns the long-term spectrum of
// what it hears and turns a source and a target spectrum into a correction
// filter.
//
// Learning: samples fill a FIFO of eight 4096-sample frames. When a push
// fills it, the part that fits completes it and the rest of that push is
// dropped; the eight frames are then windowed (symmetric Hamming), transformed
// and their magnitudes averaged into a block spectrum, and every bin of the
// learned spectrum keeps the larger of its value and the block's (a peak hold
// over the learning time, so a quiet passage never erases a loud one).
//
// Matching: the ratio target / source per bin, guarded against empty bins and
// limited to ±40 dB, is designed into a 2048-tap linear-phase FIR by
// frequency sampling and made minimum phase, so the correction adds no
// latency.
//
// Every buffer and the transform plan are made at construction: push, clear
// and the stores allocate nothing. computeMatch allocates (message thread
// only).
class ToneMatchAnalyzer {
public:
    static constexpr int kFrameLength = 4096;       // N
    static constexpr int kBins = kFrameLength / 2;  // bins 0..2047; the Nyquist bin is unused
    static constexpr int kFramesPerBlock = 8;
    static constexpr int kFifoLength = kFramesPerBlock * kFrameLength;
    static constexpr int kCurveTaps = 2048;

    // Learning steps the effect commands, as the page knows them.
    enum Mode : int32_t {
        kIdle = 0,
        kSourceLearning = 1,
        kSourceStored = 2,
        kTargetLearning = 3,
        kTargetStored = 4,
        kMatching = 5,
    };

    // Throws std::bad_alloc when the buffers or the plan cannot be made.
    ToneMatchAnalyzer();
    ~ToneMatchAnalyzer();
    ToneMatchAnalyzer(const ToneMatchAnalyzer&) = delete;
    ToneMatchAnalyzer& operator=(const ToneMatchAnalyzer&) = delete;

    void setSampleRate(int rate) noexcept { sampleRate_ = rate; }
    int sampleRate() const noexcept { return sampleRate_; }
    void setMode(int32_t mode) noexcept { mode_ = mode; }
    int32_t mode() const noexcept { return mode_; }

    // Audio thread: collects n samples (see above).
    void push(const float* samples, int n) noexcept;
    // Zeroes the work arrays, the block and learned spectra and the FIFO fill;
    // the stored source and target stay.
    void clear() noexcept;
    // The learned spectrum becomes the source (or target) spectrum.
    void storeSource() noexcept;
    void storeTarget() noexcept;

    // Message thread: the ratio and the minimum-phase match curve into
    // curve[2048], unless a match is ready already. Answers true only when the
    // design and the transform succeeded and every tap is finite; otherwise
    // curve is left as it was.
    [[nodiscard]] bool computeMatch(float* curve);
    bool ready() const noexcept { return ready_; }
    void setReady(bool ready) noexcept { ready_ = ready; }

    // Spectra and the ratio, kBins values each.
    const float* sourceSpectrum() const noexcept { return source_.data(); }
    const float* targetSpectrum() const noexcept { return target_.data(); }
    const float* learnedSpectrum() const noexcept { return learned_.data(); }
    const float* ratio() const noexcept { return ratio_.data(); }
    float windowSum() const noexcept { return windowSum_; }
    const float* window() const noexcept { return window_.data(); }
    int fifoFill() const noexcept { return fill_; }

private:
    void analyse() noexcept;

    int sampleRate_ = 44100;
    int32_t mode_ = kIdle;
    kiss_fftr_state* plan_ = nullptr;
    FloatBuffer spectrum_;  // N/2 + 1 complex values
    FloatBuffer window_;
    FloatBuffer windowed_;  // the frame under analysis
    FloatBuffer block_;
    FloatBuffer source_;
    FloatBuffer target_;
    FloatBuffer learned_;
    FloatBuffer ratio_;
    FloatBuffer fifo_;
    int fill_ = 0;
    bool ready_ = false;
    float windowSum_ = 0.0f;
};
