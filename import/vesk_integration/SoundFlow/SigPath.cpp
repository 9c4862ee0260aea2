#include "import/vesk_integration/SoundFlow/SigPath.h"

#include <utility>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

namespace {

constexpr int32_t kSelectionCleared = 1;

// A node made from a descriptor of the amp category (the gear
// configuration's "Amp", kind 1).
bool isAmp(qz::audioprocessor::AudioProcessor* node) {
    const auto* fx = dynamic_cast<const CFx*>(node);
    IFxDescriptor* descriptor = fx ? fx->getDescriptor() : nullptr;
    const IFxCategory* category = descriptor ? descriptor->getCategory() : nullptr;
    return category && category->getKind() == FxCategory::kAmpKind;
}

}  // namespace

SigPath::SigPath() {
    chain_.activate();
    chain_.addObserver(this);
}

SigPath::~SigPath() {
    // The chain's destruction would tell this half-destroyed path of every
    // removal: it stops listening, and its nodes go now.
    chain_.removeObserver(this);
    selected_ = nullptr;
    ScopeLock hold(chain_.getLock());
    while (chain_.size() > 0)
        chain_.remove(chain_.size() - 1);
}

void SigPath::addObserver(std::shared_ptr<ISlotObserver> observer) { observers_.add(std::move(observer)); }

void SigPath::removeObserver(const ISlotObserver* observer) { observers_.remove(observer); }

void SigPath::setSelected(AudioProcessor* processor, int32_t kind) {
    if (processor == selected_)
        return;
    selected_ = processor;
    observers_.notify(kind);
}

void SigPath::selectDefault() {
    if (selected_ || chain_.size() == 0)
        return;
    AudioProcessor* chosen = chain_.at(0);
    for (int i = chain_.size() - 1; i >= 0; --i)
        if (isAmp(chain_.at(i))) {
            chosen = chain_.at(i);
            break;
        }
    setSelected(chosen, kSelectionCleared);
}

void SigPath::clear() {
    // Forgotten first, so the removals tell nobody and the observers hear
    // the cleared selection once, with the chain already empty.
    AudioProcessor* const had = std::exchange(selected_, nullptr);
    {
        ScopeLock hold(chain_.getLock());
        while (chain_.size() > 0)
            chain_.remove(chain_.size() - 1);
    }
    if (had)
        observers_.notify(kSelectionCleared);
}

bool SigPath::chainHolds(const AudioProcessor* processor) const {
    for (int i = 0; i < chain_.size(); ++i)
        if (chain_.at(i) == processor)
            return true;
    return false;
}

void SigPath::didSet(int /*index*/, AudioProcessor* newElement) {
    // The replaced node is still alive here; it is destroyed right after.
    if (selected_ && selected_ != newElement && !chainHolds(selected_))
        setSelected(nullptr, kSelectionCleared);
}

void SigPath::didRemove(int /*index*/, AudioProcessor* removedElement) {
    if (selected_ && selected_ == removedElement)
        setSelected(nullptr, kSelectionCleared);
}
