#pragma once

#include "src/AudioProcessor/AudioProcessorManager/ISigPath.h"

namespace qz::zorv {

// A signal path that does nothing: no blocks, every change ignored. A
// signal-path model drives it while no processing path is given, so a block
// added, removed or exchanged never meets a null path.
class NullSigPath final : public ISigPath {
public:
    int blockCount() const override { return 0; }
    IBlock* blockAt(int) const override { return nullptr; }
    void insertBlock(IBlock*, int) override {}
    void removeBlock(int) override {}
    void exchangeBlocks(int, int) override {}
};

// The one shared instance: made on first use and never destroyed, so a
// model destroyed during static destruction still finds it.
NullSigPath& nullSigPath();

}  // namespace qz::zorv
