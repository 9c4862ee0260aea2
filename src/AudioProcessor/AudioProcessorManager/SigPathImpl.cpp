/*
 * Bridges the IBlock pointers the models use and the processing nodes the serial group holds, with
 * casts in both directions.
 */
#include "src/AudioProcessor/AudioProcessorManager/SigPathImpl.h"

#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"

namespace qz::zorv {

SigPathImpl::SigPathImpl() {
    setOwnsElements(false);
    activate();
}

SigPathImpl::~SigPathImpl() {
    // The vector deletes nothing; the blocks' owners may outlive the path.
    ScopeLock hold(getLock());
    while (size() > 0)
        remove(size() - 1);
}

IBlock* SigPathImpl::blockAt(int index) const { return dynamic_cast<IBlock*>(at(index)); }

void SigPathImpl::insertBlock(IBlock* block, int index) {
    // A null or foreign block fails the cast and is skipped; the group takes nodes, which IBlock
    // alone is not.
    if (auto* impl = dynamic_cast<BlockImpl*>(block))
        insert(index, impl);
}

void SigPathImpl::removeBlock(int index) { remove(index); }

void SigPathImpl::exchangeBlocks(int index1, int index2) { swap(index1, index2); }

}  // namespace qz::zorv
