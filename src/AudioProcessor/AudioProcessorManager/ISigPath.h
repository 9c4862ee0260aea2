#pragma once

namespace qz::zorv {

class IBlock;

// A chain of blocks that a signal-path model keeps in step with its block
// collection: every block added, removed or exchanged there is added, removed
// or exchanged at the same index here. Message thread.
class ISigPath {
public:
    virtual ~ISigPath() = default;
    virtual int blockCount() const = 0;
    // Null outside 0..count-1.
    virtual IBlock* blockAt(int index) const = 0;
    virtual void insertBlock(IBlock* block, int index) = 0;
    virtual void removeBlock(int index) = 0;
    virtual void exchangeBlocks(int index1, int index2) = 0;
};

}  // namespace qz::zorv
