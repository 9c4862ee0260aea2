#pragma once

#include <cstdint>
#include <string>

// The block record handed to IFxCommon::processBlock. Every array holds
// `channels` pointers to `frames` samples. Outputs may equal the inputs.
// aux is the third array (dry inputs, side-input or key channels, depending
// on the effect): callers fill it, the multi-channel wrapper slices it per
// channel, and the graph never passes it null.
struct FxBlock {
    int32_t channels = 0;
    int32_t frames = 0;
    float** inputs = nullptr;
    float** outputs = nullptr;
    float** aux = nullptr;
};

// The one interface behind which every effect of the system sits. The
// operations stand in their historical slot order.
class IFxCommon {
public:
    virtual ~IFxCommon() = default;

    virtual void setParameter(int32_t index, float value) = 0;
    virtual float getParameter(int32_t index) = 0;
    virtual std::wstring getParameterText(int32_t index) = 0;
    virtual int32_t getNumParameters() = 0;
    // Clears the running state (delay lines, tanks, filter memories); leaves parameters.
    virtual void refresh() = 0;
    virtual std::wstring getParameterName(int32_t index) = 0;
    virtual void sampleRateChanged() = 0;
    virtual void setSampleRate(float rate) = 0;
    virtual void processBlock(const FxBlock& block) = 0;
    // Starts a switch: a 3 ms fade, a silent switch point, then a fade-in.
    virtual void setEnabled(bool enabled) = 0;
    virtual float getTempo() = 0;
    virtual void setTempo(float bpm) = 0;
    virtual void tempoChanged() {}
    // Channel mode: 1 = mono, one instance per channel; 2 = one instance for all channels.
    virtual void getNumOutputChannels(int32_t& mode) = 0;
    // Read-outs for the page: getMeterKind answers the size in bytes of a kind (0: not offered).
    virtual bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) = 0;
    virtual int32_t getMeterKind(int32_t kind) = 0;
    // A block of data (responses, curves) by kind; sizes in bytes.
    virtual bool copyIR(int32_t kind, uint8_t* destination, int32_t size) = 0;
    virtual int32_t getIRLength(int32_t kind) = 0;
    virtual bool setIR(int32_t kind, const uint8_t* source, int32_t size) = 0;
};
