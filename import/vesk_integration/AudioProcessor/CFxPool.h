#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/CppLock.h"

class IFxDescriptor;

// The process-wide pool of effect nodes, so a node the signal path let go
// (an effect taken out, a preset switched) is handed out again instead of
// made anew. Nodes are kept per descriptor id; one nobody else holds (the
// pool's is its only reference) is idle. Message thread only, under the
// pool's lock; the audio thread never takes it.
class CFxPool {
public:
    // An idle node survives this many sweeps and goes at the next.
    static constexpr int32_t kIdleSweeps = 10;

    CFxPool() = default;
    CFxPool(const CFxPool&) = delete;
    CFxPool& operator=(const CFxPool&) = delete;

    // A node of the descriptor's kind: unless forceNew, the first idle one of
    // its id made by this very descriptor (a node keeps a pointer to the
    // descriptor that made it, and another one of the same id may be gone),
    // its idle count back to 0, its fx observers and activation
    // listeners forgotten (they belonged to its last owner); else a new one
    // from the descriptor, kept in the pool. Null for a null descriptor; the
    // descriptor's "invalid fxid" reaches the caller.
    std::shared_ptr<CFx> acquire(IFxDescriptor* descriptor, bool forceNew);
    // Every idle node's count goes up by one; one already above 9 is
    // destroyed instead. Held nodes are left alone.
    void sweep();
    // Destroys every idle node the descriptor made, at once; for an owner
    // about to destroy its descriptors. Held nodes are left alone.
    void releaseIdleNodesOf(const IFxDescriptor* descriptor);

    // Nodes kept, held or idle.
    std::size_t size() const;

private:
    struct Entry {
        std::shared_ptr<CFx> node;
        int32_t idle = 0;
    };

    mutable CppLock lock_;
    std::map<std::wstring, std::vector<Entry>> entries_;
};

// The process-wide pool, made on first use and destroyed at exit.
CFxPool& getCFxFactory();
std::shared_ptr<CFx> acquireCFx(CFxPool& pool, IFxDescriptor* descriptor, bool forceNew = false);
void sweepCFxPool(CFxPool& pool);
