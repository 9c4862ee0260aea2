#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/framework/FloatBuffer.h"
#include "import/QzModel/TunerModel.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/VeskSigPathImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/IAudioProcessorManager.h"
#include "src/AudioProcessor/AudioProcessorManager/LevelControlImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/SigPathImpl.h"
#include "src/AudioProcessor/utility/LevelConversion.h"

namespace qz::zorv {

// The root of one processor instance's real-time processing. Every block:
//
//   tuner node -> chain [ input level, "zorv.noisegate", user's signal path,
//                         output level ] -> 12 dB trim -> mute / bypass fade
//
// The processed signal always leaves 12 dB lower. Mute and bypass switch with
// a linear fade over the next processed block (bypass cross-fades the trimmed
// processed signal with the untrimmed dry input); settled, a muted block is
// silent and a bypassed one untouched. The tuner runs ahead of the chain;
// while it is on and muting, the outputs are silent.
//
// Room control, hum reduction and the amp-level signal path are held for
// their models and get every format change, but are not run.
//
// Audio thread: process, and setHostTempo / setTempo between blocks. Blocks
// longer than 4096 frames run as pieces (views of the caller's buffers), each
// a full pass; denormals are flushed for the block and the caller's mode put
// back. Nothing there allocates, logs or touches a file, and the only locks
// taken are the graph's group and node locks. Flags, fades, tempo and
// readings are relaxed atomics. The manager's own loops cover 8 channels;
// channels above them are cleared (silenced, muted) or left (bypassed).
class AudioProcessorManagerImpl final : public IAudioProcessorManager {
public:
    static constexpr int32_t kMaxChannels = 8;
    static constexpr int32_t kMaxPieceFrames = 4096;
    // The lowest tempo nodes are given.
    static constexpr double kLowestNodeTempo = 40.0;
    static constexpr double kInitialTempo = 120.0;
    static constexpr int32_t kFallbackRate = 44100;
    static constexpr float kTrimDecibels = -12.0f;

    // Throws std::invalid_argument ("invalid fxid") when one of its fixed
    // blocks is not registered; nothing is left behind then.
    explicit AudioProcessorManagerImpl(float sampleRate);
    ~AudioProcessorManagerImpl() override;

    bool isEnabled() const override { return enabled_.load(std::memory_order_relaxed); }
    void enable() override { enabled_.store(true, std::memory_order_relaxed); }
    void disable() override { enabled_.store(false, std::memory_order_relaxed); }
    IBlock* getRoomControl() override { return roomControl_.get(); }
    IBlock* getNoiseGate() override { return noiseGate_.get(); }
    IBlock* getHumReduction() override { return humReduction_.get(); }
    ISigPath* getSigPath() override { return &sigPath_; }
    IVeskSigPath* getVeskSigPath() override { return &veskSigPath_; }
    ILevelControl* getInputLevel() override { return &inputLevel_; }
    ILevelControl* getOutputLevel() override { return &outputLevel_; }
    // Nothing when rate, channel count and tempo are as stored. A rate or
    // channel count below 1 is ignored (logged); a tempo that is not finite
    // and above 0 keeps the stored one.
    void setAudioFormat(const AudioFormat& format) override;
    // A tempo that is not finite and above 0 is ignored.
    bool setTempo(double bpm) override;
    bool setHostTempo(double bpm) override;
    double getTempo() const override { return tempo_.load(std::memory_order_relaxed); }
    double getHostTempo() const override { return hostTempo_.load(std::memory_order_relaxed); }
    bool process(AudioBuffers& buffers) override;
    void setMuted(bool muted) override;
    void setBypassed(bool bypassed) override;
    void tunerOn() override;
    void tunerOff() override;
    bool isTunerActive() const override { return tuner_.isActive(); }
    void toggleTunerMute() override { tuner_.setEnabled(!tuner_.isEnabled()); }
    bool isTunerMuting() const override { return tuner_.isEnabled(); }
    float getTunerReference() const override { return tuner_.getReference(); }
    void setTunerReference(float hz) override;
    int32_t getChannelCount() const override { return channelCount_.load(std::memory_order_relaxed); }
    int32_t getMonoChannel() const override { return monoChannel_.load(std::memory_order_relaxed); }
    void setMonoChannel(int32_t channel) override { monoChannel_.store(channel, std::memory_order_relaxed); }
    float getTunerCents() const override;
    std::string getTunerNoteName() const override;

    // For tests and tools.
    int32_t getSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    const qz::audioprocessor::SerialAudioProcessorGroup& getChain() const { return chain_; }
    const TunerModel& getTuner() const { return tuner_; }
    VeskSigPathImpl& getVeskSigPathImpl() { return veskSigPath_; }

private:
    void setupAudioProcessing();
    // The one place that sets the process-wide effect rate.
    void publishSampleRate(int32_t rate);
    // The stored rate and channel count with the tempo floored for nodes,
    // to the chain and to the stages outside it.
    void applyFormat(double tempo);
    bool processPiece(const AudioBuffers& buffers, int32_t offset, int32_t frames);
    void clearOutputs(const AudioBuffers& buffers, int32_t offset, int32_t frames) noexcept;

    std::atomic<bool> enabled_{true};
    SigPathImpl sigPath_;
    LevelControlImpl inputLevel_;
    LevelControlImpl outputLevel_;
    std::unique_ptr<BlockImpl> noiseGate_;
    std::unique_ptr<BlockImpl> roomControl_;
    std::unique_ptr<BlockImpl> humReduction_;
    VeskSigPathImpl veskSigPath_;
    qz::audioprocessor::SerialAudioProcessorGroup chain_;
    TunerModel tuner_;
    std::atomic<bool> muted_{false};
    // Pending fades: 0 none, -1 fading out (towards silence or dry), +1 in.
    std::atomic<int32_t> muteFade_{0};
    std::atomic<bool> bypassed_{false};
    std::atomic<int32_t> monoChannel_{0};
    std::atomic<int32_t> bypassFade_{0};
    std::atomic<int32_t> sampleRate_{0};
    std::atomic<int32_t> channelCount_{2};
    std::atomic<double> tempo_{kInitialTempo};
    std::atomic<double> hostTempo_{0.0};
    const float trimGain_ = decibelsToGain(kTrimDecibels);
    // The dry input of a bypass fade, 8 x 4096, and views of one piece.
    std::array<FloatBuffer, kMaxChannels> bypassScratch_;
    std::array<FloatBuffer, kMaxChannels> scratchViews_;
    std::array<FloatBuffer, kMaxChannels> pieceInputs_;
    std::array<FloatBuffer, kMaxChannels> pieceOutputs_;
};

}  // namespace qz::zorv
