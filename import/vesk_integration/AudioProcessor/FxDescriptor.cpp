/*
 * Turns a descriptor id into a stereo effect node and finds the descriptor's category through its
 * provider.
 */
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptorManager.h"

FxDescriptor::FxDescriptor(std::wstring id) : id_(std::move(id)) {}

// For "abc!2" the find gives 3 and the result is "abc"; without a "!" it gives npos, and substr
// keeps the whole id.
std::string FxDescriptor::effectIdOf(const std::wstring& id) { return DSPLib::wideToUtf8(id.substr(0, id.find(L'!'))); }

std::unique_ptr<CFx> FxDescriptor::createFx() {
    // The wrapper's constructor throws for an unknown id before anything
    // else is made.
    auto effect = std::make_unique<DSPLib::MultiChannelFx>(effectIdOf(id_));
    effect->setChannelCount(2);
    return std::make_unique<CFx>(this, std::move(effect));
}

IFxCategory* FxDescriptor::getCategory() {
    // The cast yields null for a null provider as well as for one of another type, so both read as
    // no category.
    const auto* manager = dynamic_cast<const FxDescriptorManager*>(provider_);
    return manager ? manager->findCategoryOf(this) : nullptr;
}
