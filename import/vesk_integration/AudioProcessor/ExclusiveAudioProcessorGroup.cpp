/*
 * Keeps the children's active states and the selection pointer in step from two sides: select
 * drives the children, while the listener put on each non-null child reports changes made
 * elsewhere. insert, set and remove adjust listeners and selection under the group's lock before
 * the base class changes the vector.
 */
#include "import/vesk_integration/AudioProcessor/ExclusiveAudioProcessorGroup.h"

namespace qz::audioprocessor {

ExclusiveAudioProcessorGroup::~ExclusiveAudioProcessorGroup() {
    // The vector deletes no child on destruction, so children may outlive
    // the group: they must not call back into it.
    for (int i = size() - 1; i >= 0; --i)
        if (AudioProcessor* child = at(i))
            child->removeActivationListeners(this);
}

void ExclusiveAudioProcessorGroup::select(AudioProcessor* child) {
    if (child == selected_)
        return;
    // While the flag is up, callbacks raised by the two calls below return at once. Without it,
    // deactivating the old selection with keepOneActive_ set would select yet another child in the
    // middle of the switch.
    switching_ = true;
    if (selected_ != nullptr)
        selected_->deactivate();
    selected_ = child;
    if (child != nullptr)
        child->activate();
    switching_ = false;
}

void ExclusiveAudioProcessorGroup::listenTo(AudioProcessor* child) {
    child->addActivationListener(this, [this, child] { onChildActivationChanged(child); });
}

bool ExclusiveAudioProcessorGroup::insert(int index, AudioProcessor* child) {
    ScopeLock hold(getLock());
    if (!(index >= 0 && index <= size()))
        return false;
    if (child != nullptr) {
        listenTo(child);
        // An active newcomer switches the earlier selection off before it joins the vector, so the
        // two are not summed together.
        if (child->isActive())
            select(child);
    }
    return ParallelAudioProcessorGroup::insert(index, child);
}

bool ExclusiveAudioProcessorGroup::set(int index, AudioProcessor* child) {
    ScopeLock hold(getLock());
    if (!(index >= 0 && index < size()))
        return false;
    AudioProcessor* old = at(index);
    if (old != child) {
        if (old != nullptr) {
            old->removeActivationListeners(this);
            if (old == selected_)
                selected_ = nullptr;
        }
        if (child != nullptr)
            listenTo(child);
    }
    return ParallelAudioProcessorGroup::set(index, child);
}

bool ExclusiveAudioProcessorGroup::remove(int index) {
    ScopeLock hold(getLock());
    if (!(index >= 0 && index < size()))
        return false;
    if (AudioProcessor* child = at(index)) {
        child->removeActivationListeners(this);
        if (child == selected_)
            selected_ = nullptr;
    }
    return ParallelAudioProcessorGroup::remove(index);
}

void ExclusiveAudioProcessorGroup::onChildActivationChanged(AudioProcessor* child) {
    if (switching_)
        return;
    if (child->isActive() && child != selected_) {
        // The selection moves before the loop, so a callback from a deactivation below finds an
        // inactive child that is not the selection and does nothing.
        selected_ = child;
        for (int i = size() - 1; i >= 0; --i) {
            AudioProcessor* other = at(i);
            if (other != nullptr && other != child)
                other->deactivate();
        }
    } else if (keepOneActive_ && !child->isActive() && child == selected_) {
        // With children A, B and C, switching off B selects C, and switching off C selects B. If
        // there is no other child, the selection pointer stays on the inactive one.
        for (int i = size() - 1; i >= 0; --i) {
            AudioProcessor* other = at(i);
            if (other != nullptr && other != selected_) {
                select(other);
                break;
            }
        }
    }
}

}  // namespace qz::audioprocessor
