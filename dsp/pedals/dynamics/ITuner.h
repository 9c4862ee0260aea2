#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The chromatic tuner as the tuner node and the page's info command see it.
// It is no registry effect and has no IFxCommon: this is its own interface,
// the operations in their historical slot order.
//
// A tuner is used from one thread at a time. The node that owns one hands it
// settings from the message thread by atomics and applies them itself on the
// audio thread, before it processes.
class ITuner {
public:
    virtual ~ITuner() = default;

    // A4 in Hz, as pitch class 9 and as the reference of the nearest-note
    // search; then the scale is rebuilt. A value that is not finite and above 0
    // is ignored.
    virtual void setReferenceA4(float hz) = 0;
    // 0 equal temperament, 1 Pythagorean, 2 quarter-comma meantone, 3 just.
    // Another kind is stored and rebuilds the note table from the pitch classes as they are.
    virtual void setScale(int32_t kind) = 0;
    // Renames the notes by steps in −6..6 (other values are ignored).
    virtual void setTranspose(int32_t steps) = 0;
    // Takes an int and does nothing.
    virtual void reservedSetting(int32_t value) = 0;
    // A rate of at least 5756 Hz (one input sample per analysed one) prepares
    // the tuner; any other rate is ignored and the previous preparation stays.
    virtual void setSampleRate(float hz) = 0;
    virtual float getCents() const = 0;
    virtual float getOctave() const = 0;
    virtual bool hasPitch() const = 0;
    virtual float getFrequency() const = 0;
    virtual int32_t getNoteIndex() const = 0;
    // Collects channel 0 and analyses every 2048 samples; any frame count.
    // The second array is not read. Nothing happens before a rate was taken.
    virtual void process(const float* const* channels, const float* const* second, int32_t frames) = 0;
    virtual void processMono(const float* samples, int32_t frames) = 0;
    // Clears the history and derives the decimation from the stored rate.
    virtual void prepare() = 0;
    // 4: magnitude threshold = value × 0.125; 5: normalisation floor = value × 0.5;
    // 6: stored as value × 0.1 and read by nothing; other ids change nothing.
    virtual void setParameter(int32_t id, float value) = 0;
    // 0 frequency (440 outside 25..8000 Hz), 1 cents (0 outside ±50), 2 octave
    // (0 above 6), 3 the no-pitch flag (1 = no pitch); other ids −1.
    virtual float getParameter(int32_t id) const = 0;
    // "Note", "Cent", "Scale"; "" for other ids.
    virtual std::wstring getParameterName(int32_t id) const = 0;
    // 0: the note name of the reading; 1: "Cent"; "" for other ids.
    virtual std::wstring getParameterText(int32_t id) const = 0;
    // Answers 1.
    virtual int32_t reservedQuery() const = 0;
};

// The text of a note index as the tuner shows it: the name of 0..11 (C, C#,
// ... B), "A" for any other index.
std::wstring_view tunerNoteName(int32_t index) noexcept;

// A new tuner, or null when it cannot be allocated. It reads C1 (32.703 Hz,
// 0 cents) with the no-pitch flag set until a pitch is accepted, and
// processes nothing until it is given a sample rate.
std::unique_ptr<ITuner> createTuner();

// The tuner's build record as the page's info command reports it: format 2,
// then date, time and build number, each a terminated wide text.
struct TunerVersion {
    static constexpr int kFieldLength = 1024;
    int32_t format = 0;
    wchar_t date[kFieldLength] = {};
    wchar_t time[kFieldLength] = {};
    wchar_t revision[kFieldLength] = {};
};

void getTunerVersion(TunerVersion& record);
