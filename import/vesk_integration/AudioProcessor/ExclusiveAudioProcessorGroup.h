#pragma once

#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"

namespace qz::audioprocessor {

// A parallel group in which at most one child is active, the selection; so
// the sum is the selected child's output. The group listens to its children's
// activation: a child activated from outside becomes the selection.
class ExclusiveAudioProcessorGroup : public ParallelAudioProcessorGroup {
public:
    ~ExclusiveAudioProcessorGroup() override;

    std::string getName() const override { return "Exclusive group"; }

    // Deactivates the previous selection and activates the child (none for
    // null). Selecting the selection again does nothing.
    void select(AudioProcessor* child);
    AudioProcessor* getSelected() const noexcept { return selected_; }

    // With keep-one-active set, deactivating the selection selects the last
    // other child.
    void setKeepOneActive(bool keep) noexcept { keepOneActive_ = keep; }
    bool isKeepOneActive() const noexcept { return keepOneActive_; }

    // Insertion listens to the child and selects it when it is active;
    // replacement moves the listener; removal drops it. Removing or replacing
    // the selection clears it, so the group never keeps a child it may no
    // longer hold (an owning vector deletes it).
    bool insert(int index, AudioProcessor* child) override;
    bool set(int index, AudioProcessor* child) override;
    bool remove(int index) override;

private:
    void listenTo(AudioProcessor* child);
    void onChildActivationChanged(AudioProcessor* child);

    AudioProcessor* selected_ = nullptr;
    bool keepOneActive_ = false;
    bool switching_ = false;
};

}  // namespace qz::audioprocessor
