#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"

namespace qz::zorv {

class IBlock;
class ILevelControl;
class ISigPath;
class IVeskSigPath;

// The real-time processing of one processor instance, as the audio processor
// drives it: one block at a time on the audio thread, the tempo and format,
// mute and bypass, the tuner, and the stages the data models bind to.
class IAudioProcessorManager {
public:
    using AudioBuffers = qz::audioprocessor::AudioBuffers;
    using AudioFormat = qz::audioprocessor::AudioFormat;

    virtual ~IAudioProcessorManager() = default;

    virtual bool isEnabled() const = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual IBlock* getRoomControl() = 0;
    virtual IBlock* getNoiseGate() = 0;
    virtual IBlock* getHumReduction() = 0;
    virtual ISigPath* getSigPath() = 0;
    virtual IVeskSigPath* getVeskSigPath() = 0;
    virtual ILevelControl* getInputLevel() = 0;
    virtual ILevelControl* getOutputLevel() = 0;
    // While no block is processing (the processor's prepare step).
    virtual void setAudioFormat(const AudioFormat& format) = 0;
    // From the message thread or the audio thread, between blocks. True when
    // the tempo changed.
    virtual bool setTempo(double bpm) = 0;
    virtual bool setHostTempo(double bpm) = 0;
    // The tempo as stored (a tempo below 40 reaches the nodes as 40).
    virtual double getTempo() const = 0;
    virtual double getHostTempo() const = 0;
    virtual bool process(AudioBuffers& buffers) = 0;
    // Each switch fades over the next processed block.
    virtual void setMuted(bool muted) = 0;
    virtual void setBypassed(bool bypassed) = 0;
    virtual void tunerOn() = 0;
    virtual void tunerOff() = 0;
    virtual bool isTunerActive() const = 0;
    virtual void toggleTunerMute() = 0;
    virtual bool isTunerMuting() const = 0;
    virtual float getTunerReference() const = 0;
    virtual void setTunerReference(float hz) = 0;
    virtual int32_t getChannelCount() const = 0;
    // 0 off, 1 left input, 2 right input; stored only.
    virtual int32_t getMonoChannel() const = 0;
    virtual void setMonoChannel(int32_t channel) = 0;
    // 0 and "" while the tuner is off.
    virtual float getTunerCents() const = 0;
    virtual std::string getTunerNoteName() const = 0;
};

// A new manager for the device's sample rate.
std::unique_ptr<IAudioProcessorManager> createAudioProcessorManager(float sampleRate);

}  // namespace qz::zorv
