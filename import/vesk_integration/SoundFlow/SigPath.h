#pragma once

#include <cstdint>
#include <memory>

#include "import/vesk_integration/AudioProcessor/CFxs.h"
#include "import/vesk_integration/AudioProcessor/ObservableVector.h"
#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

// The plain signal path that the flat preset form is read into and written
// from: one serial chain of effect nodes, without a dual path, and the
// selected node. The chain is activated, owns its nodes (each is destroyed
// once, when it is removed or replaced, or with the path) and tells this
// path of every change, so a selected node that leaves the chain is never
// left selected.
//
// Observers hear every change of the selection with its kind (1 the
// selection cleared or set by the path itself), through the slot observer
// interface of the signal path. Message thread only.
class SigPath : public IVectorObserver<qz::audioprocessor::AudioProcessor*> {
public:
    using AudioProcessor = qz::audioprocessor::AudioProcessor;

    SigPath();
    // Removes every node from the chain (so destroys each once) without
    // telling anyone.
    ~SigPath() override;
    SigPath(const SigPath&) = delete;
    SigPath& operator=(const SigPath&) = delete;

    CFxs& getChain() { return chain_; }
    const CFxs& getChain() const { return chain_; }
    AudioProcessor* getSelected() const { return selected_; }

    void addObserver(std::shared_ptr<ISlotObserver> observer);
    void removeObserver(const ISlotObserver* observer);

    // Nothing when the node is selected already; otherwise it is stored and
    // every observer is told the kind.
    void setSelected(AudioProcessor* processor, int32_t kind);
    // Only when nothing is selected: the last node whose descriptor is in the
    // amp category, else the first node (kind 1); an empty chain keeps no
    // selection and tells nobody.
    void selectDefault();
    // Removes every node, last to first, and selects none: the observers hear
    // kind 1 once when something was selected, and nothing otherwise.
    void clear();

    // --- the chain's changes: a selected node that leaves is forgotten (kind 1) ---
    void didSet(int index, AudioProcessor* newElement) override;
    void didRemove(int index, AudioProcessor* removedElement) override;

private:
    bool chainHolds(const AudioProcessor* processor) const;

    SlotObservers observers_;
    CFxs chain_{true};
    AudioProcessor* selected_ = nullptr;
};
