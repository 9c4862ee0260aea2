/*
 * Puts a relay in front of an effect: each call here goes through inner_, which the constructor
 * sets and no code here changes. The lent and the owned effect take the same path; they differ
 * only in owned_, which stays empty for a lent one.
 */
#include "dsp/framework/DecoratorFx.h"

#include <stdexcept>
#include <utility>

namespace DSPLib {

namespace {

// Hands the pointer back so that the null test can run inside an initializer list, before any
// member call could use it.
IFxCommon* present(IFxCommon* inner) {
    if (!inner)
        throw std::invalid_argument("a decorator needs an inner effect");
    return inner;
}

}  // namespace

DecoratorFx::DecoratorFx(IFxCommon& inner) noexcept : inner_(&inner) {}

// inner_ takes the raw pointer before the move, because inner.get() is null afterwards. If present
// throws, nothing has been moved yet.
DecoratorFx::DecoratorFx(std::unique_ptr<IFxCommon> inner) : inner_(present(inner.get())) { owned_ = std::move(inner); }

DecoratorFx::~DecoratorFx() = default;

// The index goes through as it stands, so a subclass that reorders parameters has to translate it
// alike in setParameter, getParameter, getParameterText and getParameterName.
void DecoratorFx::setParameter(int32_t index, float value) { inner_->setParameter(index, value); }
float DecoratorFx::getParameter(int32_t index) { return inner_->getParameter(index); }
std::wstring DecoratorFx::getParameterText(int32_t index) { return inner_->getParameterText(index); }
int32_t DecoratorFx::getNumParameters() { return inner_->getNumParameters(); }
void DecoratorFx::refresh() { inner_->refresh(); }
std::wstring DecoratorFx::getParameterName(int32_t index) { return inner_->getParameterName(index); }
void DecoratorFx::sampleRateChanged() { inner_->sampleRateChanged(); }
void DecoratorFx::setSampleRate(float rate) { inner_->setSampleRate(rate); }
void DecoratorFx::processBlock(const FxBlock& block) { inner_->processBlock(block); }
void DecoratorFx::setEnabled(bool enabled) { inner_->setEnabled(enabled); }
float DecoratorFx::getTempo() { return inner_->getTempo(); }
void DecoratorFx::setTempo(float bpm) { inner_->setTempo(bpm); }
void DecoratorFx::getNumOutputChannels(int32_t& mode) { inner_->getNumOutputChannels(mode); }

bool DecoratorFx::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    return inner_->getMeterValue(kind, destination, size);
}

int32_t DecoratorFx::getMeterKind(int32_t kind) { return inner_->getMeterKind(kind); }

bool DecoratorFx::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    return inner_->copyIR(kind, destination, size);
}

int32_t DecoratorFx::getIRLength(int32_t kind) { return inner_->getIRLength(kind); }

bool DecoratorFx::setIR(int32_t kind, const uint8_t* source, int32_t size) { return inner_->setIR(kind, source, size); }

}  // namespace DSPLib
