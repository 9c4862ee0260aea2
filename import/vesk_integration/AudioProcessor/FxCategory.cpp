/*
 * Takes a descriptor out of a category by comparing ids, not pointers, one entry per call; a
 * caller clears repeated entries by calling until it returns false.
 */
#include "import/vesk_integration/AudioProcessor/FxCategory.h"

#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

bool FxCategory::removeDescriptor(const IFxDescriptor* descriptor) {
    if (!descriptor)
        return false;
    const std::wstring id = descriptor->getId();
    for (auto it = descriptors_.begin(); it != descriptors_.end(); ++it) {
        if ((*it)->getId() == id) {
            descriptors_.erase(it);
            return true;
        }
    }
    return false;
}
