#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/IFxCommon.h"

namespace DSPLib {

// The effect the signal path holds for every id. It creates the real effect
// through the registry; when that effect is mono (mode 1) it keeps one
// instance per channel with identical settings, so a stereo path runs a mono
// model twice; a stereo effect (mode 2) keeps one instance for all channels.
//
// It is also where the block limit holds for every effect: a record longer
// than kMaxFxFrames runs as successive chunks of at most that many frames.
//
// Construction and setChannelCount allocate and run on the message thread
// under the effect node's lock; processBlock allocates nothing and takes no
// lock.
class MultiChannelFx final : public IFxCommon {
public:
    static constexpr int32_t kMaxChannels = 2;

    // Throws std::invalid_argument("invalid fxid") for an id the registry
    // does not know. The registry must outlive the wrapper.
    explicit MultiChannelFx(const std::string& id);
    MultiChannelFx(const std::string& id, const FxRegistry& registry);
    ~MultiChannelFx() override;

    MultiChannelFx(const MultiChannelFx&) = delete;
    MultiChannelFx& operator=(const MultiChannelFx&) = delete;

    // Requests n channels, limited to 1..2. A mono effect gains instances that
    // copy instance 0's parameters and tempo and take the wrapper's enabled
    // flag, or loses the ones beyond n. If an instance cannot be made, the
    // existing ones keep working and processing follows them.
    void setChannelCount(int32_t n);
    int32_t getChannelCount() const noexcept { return channelCount_; }
    int32_t getInstanceCount() const noexcept { return instanceCount_; }
    // The mode instance 0 reported when the wrapper was made.
    int32_t getMode() const noexcept { return mode_; }
    const std::string& getId() const noexcept { return id_; }
    // The instance of a channel, or null.
    IFxCommon* getInstance(int32_t channel) const noexcept;

    // --- IFxCommon ------------------------------------------------------------
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override;
    void refresh() override;
    std::wstring getParameterName(int32_t index) override;
    void sampleRateChanged() override;
    // setSampleRate on every instance, then sampleRateChanged on every instance.
    void setSampleRate(float rate) override;
    void processBlock(const FxBlock& block) override;
    void setEnabled(bool enabled) override;
    float getTempo() override;
    void setTempo(float bpm) override;
    void tempoChanged() override {}
    // Always 2: the wrapper takes every channel of the record.
    void getNumOutputChannels(int32_t& mode) override;
    // The instances' read-outs one after the other, channel 0 first. Each is
    // written only while the running total fits in size; false when the next
    // would not fit, for a null destination, or when an instance answers false.
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t kind) override;
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getIRLength(int32_t kind) override;
    // Every instance receives the same whole block; the AND of their answers.
    // False, and no instance called, for a null source or a size <= 0.
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override;

    // --- one channel's instance (0 / false / empty text outside the instances)
    void setParameterOnChannel(int32_t index, float value, int32_t channel);
    float getParameterOnChannel(int32_t index, int32_t channel);
    std::wstring getParameterTextOnChannel(int32_t index, int32_t channel);
    bool getMeterValueOnChannel(int32_t kind, uint8_t* destination, int32_t size, int32_t channel);
    int32_t getMeterKindOnChannel(int32_t kind, int32_t channel);
    bool copyIROnChannel(int32_t kind, uint8_t* destination, int32_t size, int32_t channel);
    int32_t getIRLengthOnChannel(int32_t kind, int32_t channel);
    bool setIROnChannel(int32_t kind, const uint8_t* source, int32_t size, int32_t channel);

private:
    void processChunk(const FxBlock& block, int32_t offset, int32_t frames);
    bool copyBlocks(int32_t kind, uint8_t* destination, int32_t size, int32_t (IFxCommon::*blockSize)(int32_t),
                    bool (IFxCommon::*copyBlock)(int32_t, uint8_t*, int32_t));
    int32_t sumBlockSizes(int32_t kind, int32_t (IFxCommon::*blockSize)(int32_t));

    const FxRegistry* registry_;
    int32_t mode_ = 1;
    std::string id_;
    int32_t channelCount_ = 1;
    int32_t instanceCount_ = 1;
    std::array<std::unique_ptr<IFxCommon>, kMaxChannels> instances_;
    bool enabled_ = false;
};

}  // namespace DSPLib
