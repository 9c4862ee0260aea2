#pragma once

#include <string>

#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"

// The effect chain: the serial list of nodes that makes up the signal path's
// top level and each path of the dual path. Its children are effect nodes
// (CFx, the dual path's Splitter and Mixer).
//
// Ownership is the vector's owns flag. An owning chain destroys what it
// removes or replaces, and when it is destroyed itself it removes (so
// destroys) every child first; a chain that does not own leaves its nodes
// to whoever holds them. Every chain the signal path makes is owning.
class CFxs : public qz::audioprocessor::SerialAudioProcessorGroup {
public:
    explicit CFxs(bool ownsNodes = false) { setOwnsElements(ownsNodes); }
    ~CFxs() override;

    std::string getName() const override { return "CFxs"; }

    // Under the chain's lock, so no block runs meanwhile: both nodes refresh
    // their effects (the two change places in the sound, so neither plays on
    // from the other's history), then they change places.
    bool swap(int indexA, int indexB) override;
};
