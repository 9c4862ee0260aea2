#pragma once

#include <string>

#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "src/AudioProcessor/AudioProcessorManager/ISigPath.h"

namespace qz::zorv {

// The amp-level signal path: a serial group of blocks (BlockImpl only) that
// the amp's signal-path model fills. Active from the start. It never owns or
// deletes a block: the block models that made them do.
class SigPathImpl : public ISigPath, public qz::audioprocessor::SerialAudioProcessorGroup {
public:
    SigPathImpl();
    ~SigPathImpl() override;

    std::string getName() const override { return "SigPath"; }

    int blockCount() const override { return size(); }
    IBlock* blockAt(int index) const override;
    // Through the group's insert, so the block gets the group's format. A
    // block that is not a BlockImpl, or an index outside 0..count, changes
    // nothing.
    void insertBlock(IBlock* block, int index) override;
    void removeBlock(int index) override;
    void exchangeBlocks(int index1, int index2) override;
};

}  // namespace qz::zorv
