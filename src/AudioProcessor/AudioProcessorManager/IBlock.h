#pragma once

#include <cstdint>
#include <string>

class FloatBuffer;

namespace qz::zorv {

// One effect block of the processor, as a block model drives it: parameters,
// switching, a flag of the model's own, and the effect's data blocks.
// Message thread; the block processes on the audio thread.
class IBlock {
public:
    // The data kind that reads the spectrum of the block's output.
    static constexpr int32_t kSpectrumKind = 65536;

    virtual ~IBlock() = default;
    virtual int32_t getNumParameters() = 0;
    virtual void setParameter(int32_t index, float value) = 0;
    virtual float getParameter(int32_t index) = 0;
    virtual std::string getId() const = 0;
    virtual std::string getParameterText(int32_t index) = 0;
    virtual bool isActive() const = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual bool isFlagged() const = 0;
    virtual void setFlag() = 0;
    virtual void clearFlag() = 0;
    // Kind 65536 with a snapshot: the output spectrum in decibels; any other
    // kind: the effect's read-out of that kind over all channels, at most
    // size bytes and never past out.
    virtual bool readData(int32_t kind, FloatBuffer& out, int32_t size) = 0;
    virtual int32_t getDataSize(int32_t kind) = 0;
    virtual void copyChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) = 0;
    virtual bool copyData(int32_t kind, uint8_t* destination, int32_t size) = 0;
    virtual int32_t getChannelDataSize(int32_t kind, int32_t channel) = 0;
    virtual int32_t getCopyDataSize(int32_t kind) = 0;
    virtual void setChannelData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) = 0;
    virtual bool setData(int32_t kind, const uint8_t* source, int32_t size) = 0;
};

}  // namespace qz::zorv
