#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/pedals/dynamics/ITuner.h"
#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"

// The tuner node: the processor manager runs it ahead of its chain on every
// block. While active it analyses input channel 0 with its own tuner, passes
// every input channel through and keeps the latest readings for the page;
// with muting set the first output channel is silent (the player tunes
// without being heard).
//
// It is the tuner's only thread boundary. Setters (reference, scale, the
// tuner settings, and the sample rate of a format change) store into atomics
// from the message thread; process applies them to the tuner at its start,
// on the audio thread, where the tuner allocates nothing. Readings go out
// through relaxed atomics and the note as its index; its text is made on the
// reading side. Nothing takes a lock.
class TunerModel : public qz::audioprocessor::AudioProcessor {
public:
    using AudioBuffers = qz::audioprocessor::AudioBuffers;
    using AudioFormat = qz::audioprocessor::AudioFormat;

    // The references a player calibrates to (415 to 466 Hz among them).
    static constexpr float kLowestReference = 400.0f;
    static constexpr float kHighestReference = 480.0f;
    static constexpr float kInitialReference = 440.0f;

    // Inactive, reference 440 Hz, equal temperament, muting off.
    TunerModel();
    ~TunerModel() override;

    // Inactive or without channels: false, and nothing is touched.
    bool process(AudioBuffers& buffers) override;
    std::string getName() const override { return "TunerModel"; }
    // The format's rate reaches the tuner at the next block, and only when it
    // differs from the one the tuner has: tempo and channel changes keep its history.
    void audioFormatChanged(const AudioFormat& format) override;

    // The muting flag.
    void setEnabled(bool muting) { muting_.store(muting, std::memory_order_relaxed); }
    bool isEnabled() const { return muting_.load(std::memory_order_relaxed); }

    // Stores and passes on a reference of 400..480 Hz; any other value is
    // refused with one log line and the previous reference stays. True when taken.
    bool setReference(float hz);
    // 0 equal temperament (what the manager selects), 1 Pythagorean, 2 meantone, 3 just.
    void selectScale(int32_t kind);
    // Passed to the tuner's operation that takes an int and does nothing.
    void setReservedSetting(int32_t value);
    // Tuner settings 4 (magnitude threshold = value × 0.125), 5 (normalisation
    // floor = value × 0.5) and 6 (kept × 0.1, read by nothing).
    void setMagnitudeThreshold(float value);
    void setNormalisationFloor(float value);
    void setReservedValue(float value);

    // --- readings, from any thread -----------------------------------------
    float getCents() const { return cents_.load(std::memory_order_relaxed); }
    // The note name of the reading, "A" for an index outside 0..11.
    std::wstring getNoteName() const;
    float getReference() const { return reference_.load(std::memory_order_relaxed); }
    float getFrequency() const { return frequency_.load(std::memory_order_relaxed); }
    float getOctave() const { return octave_.load(std::memory_order_relaxed); }
    // 1 while the last analysis found no pitch, 0 after an accepted one.
    float getNoPitch() const { return noPitch_.load(std::memory_order_relaxed); }

    // The tuner itself, for tests; touch it only while nothing processes.
    const ITuner* tuner() const noexcept { return tuner_.get(); }

private:
    enum Pending : uint32_t {
        kRate = 1u << 0,
        kReference = 1u << 1,
        kScale = 1u << 2,
        kReservedSetting = 1u << 3,
        kThresholdSetting = 1u << 4,
        kFloorSetting = 1u << 5,
        kReservedValue = 1u << 6,
    };
    // Stores a setting for the next block: the value, then its bit (release).
    template <class T>
    void post(std::atomic<T>& slot, T value, Pending what) {
        slot.store(value, std::memory_order_relaxed);
        pending_.fetch_or(what, std::memory_order_release);
    }
    // On the audio thread, before the tuner runs.
    void applyPending() noexcept;
    void storeReadings() noexcept;

    std::unique_ptr<ITuner> tuner_;
    // Readings.
    std::atomic<float> cents_{0.0f};
    std::atomic<int32_t> noteIndex_{0};
    std::atomic<float> frequency_{0.0f};
    std::atomic<float> octave_{0.0f};
    std::atomic<float> noPitch_{1.0f};
    std::atomic<bool> muting_{false};
    std::atomic<float> reference_{kInitialReference};
    // Settings waiting for the next block.
    std::atomic<uint32_t> pending_{0};
    std::atomic<int32_t> sampleRate_{0};
    std::atomic<int32_t> scale_{0};
    std::atomic<int32_t> reservedSetting_{0};
    std::atomic<float> threshold_{0.0f};
    std::atomic<float> floor_{0.0f};
    std::atomic<float> reservedValue_{0.0f};
    // The rate last handed to the tuner; audio thread only.
    int32_t tunerRate_ = 0;
};
