/*
 * Lends out effect nodes while keeping a reference to each one it makes, so a node becomes
 * reusable when its last outside holder drops the shared_ptr; no call gives it back. The reference
 * count alone decides whether a node may be reused or destroyed, and acquiring, sweeping and
 * releasing all run under the one pool lock.
 */
#include "import/vesk_integration/AudioProcessor/CFxPool.h"

#include <algorithm>

#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

namespace {

// Test the pool's own entry, not a copy of it: a copied shared_ptr raises the count to 2 and makes
// an idle node look held.
bool idle(const std::shared_ptr<CFx>& node) { return node.use_count() == 1; }

}  // namespace

std::shared_ptr<CFx> CFxPool::acquire(IFxDescriptor* descriptor, bool forceNew) {
    if (!descriptor)
        return nullptr;
    ScopeLock hold(lock_);
    std::vector<Entry>& list = entries_[descriptor->getId()];
    if (!forceNew) {
        for (Entry& entry : list) {
            if (!idle(entry.node) || entry.node->getDescriptor() != descriptor)
                continue;
            // Sweeps leave a held node's count as it was, so it restarts here; a node reused at 7
            // would otherwise survive only three more sweeps after its release.
            entry.idle = 0;
            entry.node->clearObservers();
            entry.node->clearActivationListeners();
            return entry.node;
        }
    }
    // When createFx throws, no entry is added; an empty list made by the lookup above stays until
    // the next sweep or release erases it.
    std::shared_ptr<CFx> node(descriptor->createFx());
    list.push_back({node, 0});
    return node;
}

void CFxPool::sweep() {
    ScopeLock hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        std::vector<Entry>& list = it->second;
        // Tested before the count goes up, so an idle node lives through
        // kIdleSweeps sweeps.
        std::erase_if(list, [](Entry& entry) {
            if (!idle(entry.node))
                return false;
            if (entry.idle >= kIdleSweeps)
                return true;
            ++entry.idle;
            return false;
        });
        it = list.empty() ? entries_.erase(it) : std::next(it);
    }
}

void CFxPool::releaseIdleNodesOf(const IFxDescriptor* descriptor) {
    if (!descriptor)
        return;
    ScopeLock hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        std::erase_if(it->second, [descriptor](const Entry& entry) {
            return idle(entry.node) && entry.node->getDescriptor() == descriptor;
        });
        it = it->second.empty() ? entries_.erase(it) : std::next(it);
    }
}

std::size_t CFxPool::size() const {
    ScopeLock hold(lock_);
    std::size_t count = 0;
    for (const auto& [id, list] : entries_)
        count += list.size();
    return count;
}

CFxPool& getCFxFactory() {
    static CFxPool pool;
    return pool;
}

std::shared_ptr<CFx> acquireCFx(CFxPool& pool, IFxDescriptor* descriptor, bool forceNew) {
    return pool.acquire(descriptor, forceNew);
}

void sweepCFxPool(CFxPool& pool) { pool.sweep(); }
