/*
 * Tears an owning chain down from its last child and lets two nodes change places, both under the
 * chain's lock.
 */
#include "import/vesk_integration/AudioProcessor/CFxs.h"

#include "import/vesk_integration/AudioProcessor/CFx.h"

CFxs::~CFxs() {
    if (!ownsElements())
        return;
    ScopeLock hold(getLock());
    while (size() > 0)
        remove(size() - 1);
}

bool CFxs::swap(int indexA, int indexB) {
    if (indexA == indexB)
        return false;
    ScopeLock hold(getLock());
    if (!(indexA >= 0 && indexA < size() && indexB >= 0 && indexB < size()))
        return false;
    // The range check comes first, so a bad index refreshes neither node.
    for (int index : {indexA, indexB})
        if (auto* node = dynamic_cast<CFx*>(at(index)))
            node->refresh();
    return SerialAudioProcessorGroup::swap(indexA, indexB);
}
