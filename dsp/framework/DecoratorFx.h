#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dsp/framework/IFxCommon.h"

namespace DSPLib {

// An effect that stands in front of another one and passes every operation
// to it unchanged, with the same arguments and results; tempoChanged alone
// does nothing (the inner effect hears of a tempo through its own setTempo).
// Subclasses replace the operations they change (a parameter list shown in
// another order, for example) and forward the rest.
//
// Borrowing: the public constructor takes an existing effect, which must
// outlive the decorator and is never deleted by it. Owning: the protected
// constructor takes the inner effect over and deletes it once, with the
// decorator. Forwarding adds one virtual call and nothing else: no lock, no
// allocation.
class DecoratorFx : public IFxCommon {
public:
    explicit DecoratorFx(IFxCommon& inner) noexcept;
    ~DecoratorFx() override;

    DecoratorFx(const DecoratorFx&) = delete;
    DecoratorFx& operator=(const DecoratorFx&) = delete;

    IFxCommon& inner() const noexcept { return *inner_; }
    bool ownsInner() const noexcept { return owned_ != nullptr; }

    // --- IFxCommon, forwarded ---------------------------------------------------
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override;
    void refresh() override;
    std::wstring getParameterName(int32_t index) override;
    void sampleRateChanged() override;
    void setSampleRate(float rate) override;
    void processBlock(const FxBlock& block) override;
    void setEnabled(bool enabled) override;
    float getTempo() override;
    void setTempo(float bpm) override;
    void tempoChanged() override {}
    void getNumOutputChannels(int32_t& mode) override;
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t kind) override;
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getIRLength(int32_t kind) override;
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override;

protected:
    // Takes the inner effect over. Throws std::invalid_argument for null.
    explicit DecoratorFx(std::unique_ptr<IFxCommon> inner);

private:
    std::unique_ptr<IFxCommon> owned_;  // set only when the decorator owns the inner effect
    IFxCommon* inner_;
};

}  // namespace DSPLib
