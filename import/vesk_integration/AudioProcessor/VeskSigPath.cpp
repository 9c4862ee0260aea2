#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

#include <algorithm>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"

namespace {

using qz::audioprocessor::AudioProcessor;
using qz::audioprocessor::AudioProcessorGroup;
using qz::audioprocessor::ParallelAudioProcessorGroup;

// The dual path's paths: a splitter's first two children.
constexpr int32_t kPaths = 2;

ParallelAudioProcessorGroup* asParallel(AudioProcessor* node) { return dynamic_cast<ParallelAudioProcessorGroup*>(node); }
AudioProcessorGroup* asGroup(AudioProcessor* node) { return dynamic_cast<AudioProcessorGroup*>(node); }

bool isDualPathNode(const AudioProcessor* node) {
    return node->isSplitter() || node->isMixer() || dynamic_cast<const ParallelAudioProcessorGroup*>(node);
}

bool isRow(const AudioProcessorGroup* group, int32_t row) { return group && row >= 0 && row < group->size(); }

int32_t indexOf(const AudioProcessorGroup& group, const AudioProcessor* node) {
    for (int32_t i = 0; i < group.size(); ++i)
        if (group.at(i) == node)
            return i;
    return -1;
}

// Runs a change with the vector's owns flag cleared, so nothing it takes out
// is destroyed, and puts the flag back as it was.
template <class Change>
bool withoutOwning(AudioProcessorGroup& group, Change change) {
    ScopeLock hold(group.getLock());
    const bool owns = group.ownsElements();
    group.setOwnsElements(false);
    const bool done = change();
    group.setOwnsElements(owns);
    return done;
}

}  // namespace

VeskSigPath::VeskSigPath() { initCFxs(); }

VeskSigPath::~VeskSigPath() { destroyCFxs(); }

void VeskSigPath::initCFxs() {
    destroyCFxs();
    root_ = std::make_unique<CFxs>(true);
    root_->activate();
}

void VeskSigPath::destroyCFxs() {
    if (root_) {
        removeAllSlots(false);
        root_.reset();
    }
    current_ = nullptr;
    observers_.clear();
}

int32_t VeskSigPath::getSlotCount() const { return root_ ? root_->size() : 0; }

AudioProcessor* VeskSigPath::getProcessorAt(int32_t row) const { return root_ ? root_->at(row) : nullptr; }

void SlotObservers::add(std::shared_ptr<ISlotObserver> observer) {
    if (observer)
        observers_.push_back(std::move(observer));
}

void SlotObservers::remove(const ISlotObserver* observer) {
    std::erase_if(observers_, [observer](const auto& held) { return held.get() == observer; });
}

void SlotObservers::notify(int32_t kind) const {
    const std::vector<std::shared_ptr<ISlotObserver>> observers = observers_;
    for (const auto& observer : observers)
        observer->currentProcessorChanged(kind);
}

void VeskSigPath::addSlotObserver(std::shared_ptr<ISlotObserver> observer) { observers_.add(std::move(observer)); }

void VeskSigPath::removeSlotObserver(const ISlotObserver* observer) { observers_.remove(observer); }

void VeskSigPath::notifySlotObservers(int32_t kind) { observers_.notify(kind); }

// --- finding -----------------------------------------------------------------------------

SPIndex VeskSigPath::findPosition(const AudioProcessor* processor) const {
    if (!processor || !root_)
        return SPIndex::none();
    auto same = [processor](AudioProcessor* node) { return node && (node == processor || node->matches(processor)); };
    for (int32_t i = 0; i < root_->size(); ++i)
        if (same(root_->at(i)))
            return {0, i};
    SPIndex found = SPIndex::none();
    forEachSplitter([&](int32_t, Splitter* splitter, bool& stop) {
        for (int32_t j = 0; j < std::min(splitter->size(), kPaths) && !stop; ++j) {
            const AudioProcessorGroup* path = asGroup(splitter->at(j));
            for (int32_t k = 0; path && k < path->size(); ++k)
                if (same(path->at(k))) {
                    found = {j + 1, k};
                    stop = true;
                    break;
                }
        }
    });
    return found;
}

SPIndex VeskSigPath::getCurrentPosition() const { return findPosition(current_); }

VeskSigPath::Group* VeskSigPath::findGroupAt(int32_t section) const {
    if (!root_ || section < 0)
        return nullptr;
    if (section == 0)
        return root_.get();
    const int32_t b = section - 1;
    int32_t count = 0;
    for (int32_t i = 0; i < root_->size(); ++i) {
        ParallelAudioProcessorGroup* parallel = asParallel(root_->at(i));
        if (!parallel)
            continue;
        if (count++ == b / 2)
            return asGroup(parallel->at(b % 2));
    }
    return nullptr;
}

VeskSigPath::Group* VeskSigPath::findSplitterPath(int32_t section) const {
    if (!root_ || section < 0)
        return nullptr;
    if (section == 0)
        return root_.get();
    const int32_t b = section - 1;
    int32_t count = 0;
    Group* found = nullptr;
    forEachSplitter([&](int32_t, Splitter* splitter, bool& stop) {
        if (count++ == b / 2) {
            found = asGroup(splitter->at(b % 2));
            stop = true;
        }
    });
    return found;
}

VeskSigPath::Group* VeskSigPath::getParallelGroupAt(int32_t row) const {
    return root_ ? asParallel(root_->at(row)) : nullptr;
}

int32_t VeskSigPath::getPathCount(int32_t row) const {
    const Group* group = getParallelGroupAt(row);
    return group ? group->size() : 0;
}

int32_t VeskSigPath::countSplitters() const {
    int32_t count = 0;
    forEachSplitter([&](int32_t, Splitter*, bool&) { ++count; });
    return count;
}

VeskSigPath::Group* VeskSigPath::pathOf(SPIndex position) const {
    return position.isValid() ? findSplitterPath(position.section) : nullptr;
}

// --- selection -------------------------------------------------------------------------------

void VeskSigPath::setCurrentProcessor(AudioProcessor* processor, int32_t kind) {
    if (!processor || processor->isSplitter() || dynamic_cast<CFxMidiDeco*>(processor)) {
        current_ = processor;
    } else {
        forEachCFx([&](CFx* node, bool& stop) {
            const auto* decorator = dynamic_cast<CFxMidiDeco*>(node);
            const AudioProcessor* decorated = decorator ? decorator->getDecorated().get() : nullptr;
            if (decorated == processor || node == processor) {
                current_ = node;
                stop = true;
            }
        });
    }
    notifySlotObservers(kind);
}

void VeskSigPath::selectSlotAt(SPIndex position, int32_t kind) {
    const Group* group = pathOf(position);
    if (!isRow(group, position.row))
        return;
    AudioProcessor* node = group->at(position.row);
    if (node == current_)
        return;
    current_ = node;
    notifySlotObservers(kind);
}

void VeskSigPath::forgetVanishedSelection() {
    if (!current_)
        return;
    bool held = false;
    forEachSlot([&](SPIndex, int32_t row, Group* group, bool& stop) {
        if (group->at(row) == current_)
            held = stop = true;
    });
    if (!held)
        current_ = nullptr;
}

// --- changing slots ----------------------------------------------------------------------------

bool VeskSigPath::insertSlotAt(SPIndex position, AudioProcessor* node) {
    if (!node || !position.isValid())
        return false;
    Group* group = findGroupAt(position.section);
    // The dual path enters through insertSplitterAt, and never a path.
    if (!group || node->isSplitter() || asParallel(node) || (position.section != 0 && node->isMixer()))
        return false;
    return group->insert(position.row, node);
}

bool VeskSigPath::removeSlotAt(SPIndex position, bool keepNode) {
    Group* group = position.isValid() ? findGroupAt(position.section) : nullptr;
    if (!isRow(group, position.row))
        return false;
    if (keepNode)
        return withoutOwning(*group, [&] { return group->remove(position.row); });
    const bool removed = group->remove(position.row);
    forgetVanishedSelection();
    return removed;
}

bool VeskSigPath::replaceSlotAt(SPIndex position, AudioProcessor* node) {
    Group* group = position.isValid() ? findGroupAt(position.section) : nullptr;
    if (!node || !isRow(group, position.row) || node->isSplitter() || asParallel(node) ||
        (position.section != 0 && node->isMixer()))
        return false;
    const bool replaced = group->set(position.row, node);
    forgetVanishedSelection();
    return replaced;
}

void VeskSigPath::loadSerialGroup(CFxs* chain) {
    if (!chain || !root_ || chain == root_.get())
        return;
    setCurrentProcessor(nullptr, 3);
    ScopeLock hold(root_->getLock());
    clearSlots();
    withoutOwning(*chain, [&] {
        while (chain->size() > 0) {
            AudioProcessor* node = chain->at(0);
            chain->remove(0);
            if (node)
                root_->insert(root_->size(), node);
        }
        return true;
    });
}

void VeskSigPath::clearSlots() { removeAllSlots(false); }

void VeskSigPath::removeAllSlots(bool keepSplitters) {
    if (!root_)
        return;
    ScopeLock hold(root_->getLock());
    forEachSlotReverse([keepSplitters](int32_t row, Group* group, bool&) {
        const AudioProcessor* node = group->at(row);
        // Kept whole: the splitter, its paths (visited with the splitter as
        // their group) and its mixer.
        if (keepSplitters && (asParallel(group) || (node && isDualPathNode(node))))
            return;
        group->remove(row);
    });
    forgetVanishedSelection();
}

bool VeskSigPath::insertSplitterAt(int32_t row, Splitter* splitter) {
    if (!splitter || !root_ || row < 0 || row > root_->size() || countSplitters() > 0)
        return false;
    ScopeLock hold(root_->getLock());
    root_->insert(row, splitter);
    auto* mixer = new Mixer(splitter);
    if (splitter->isActive())
        mixer->activateAndNotify(0);
    root_->insert(row + 1, mixer);
    return true;
}

bool VeskSigPath::removeSplitterAt(int32_t row) {
    if (!root_ || !asParallel(root_->at(row)))
        return false;
    ScopeLock hold(root_->getLock());
    root_->remove(row);
    if (const AudioProcessor* next = root_->at(row); next && next->isMixer())
        root_->remove(row);
    forgetVanishedSelection();
    return true;
}

bool VeskSigPath::exchangeAcross(Group* a, int32_t rowA, Group* b, int32_t rowB) {
    if (!isRow(a, rowA) || !isRow(b, rowB))
        return false;
    AudioProcessor* nodeA = a->at(rowA);
    AudioProcessor* nodeB = b->at(rowB);
    return withoutOwning(*a, [&] {
        return withoutOwning(*b, [&] { return a->set(rowA, nodeB) && b->set(rowB, nodeA); });
    });
}

bool VeskSigPath::moveSlot(SPIndex from, SPIndex to) {
    if (!root_ || !from.isValid() || !to.isValid() || from == to)
        return false;
    ScopeLock hold(root_->getLock());
    CFxs& top = *root_;
    if (from.section == to.section && from.section != 0) {
        if (Group* path = pathOf(from))
            path->swap(from.row, to.row);
        return false;
    }
    if (from.section == 0 && to.section == 0) {
        AudioProcessor* source = top.at(from.row);
        AudioProcessor* target = top.at(to.row);
        if (!source || !target || source->isMixer() || target->isMixer())
            return false;
        AudioProcessor* splitter = target->isSplitter() ? target : (source->isSplitter() ? source : nullptr);
        if (!splitter) {
            top.swap(from.row, to.row);
            return false;
        }
        // The splitter's mixer moves with it, right behind its new row.
        AudioProcessor* mixer = top.at(indexOf(top, splitter) + 1);
        if (mixer && !mixer->isMixer())
            mixer = nullptr;
        top.swap(from.row, to.row);
        if (mixer)
            withoutOwning(top, [&] {
                top.remove(indexOf(top, mixer));
                return top.insert(indexOf(top, splitter) + 1, mixer);
            });
        return true;
    }
    Group* source = from.section == 0 ? root_.get() : pathOf(from);
    Group* target = to.section == 0 ? root_.get() : pathOf(to);
    if (from.section == 0 || to.section == 0) {
        // Between a path and the top level: the dual path's own nodes stay.
        const AudioProcessor* topNode = top.at(from.section == 0 ? from.row : to.row);
        if (!topNode || isDualPathNode(topNode))
            return false;
        exchangeAcross(source, from.row, target, to.row);
        return false;
    }
    return exchangeAcross(source, from.row, target, to.row);
}

// --- walking ----------------------------------------------------------------------------------

void VeskSigPath::forEachSlot(SlotVisitor visitor) const {
    if (!root_)
        return;
    bool stop = false;
    Group* top = root_.get();
    // The top-level lock for the whole walk and a path's while inside it, in
    // the audio thread's order: no node the walk reaches can be removed, and
    // the MIDI handling may walk from its own thread while the message thread
    // edits the path.
    ScopeLock holdTop(top->getLock());
    for (int32_t i = 0; i < top->size(); ++i) {
        AudioProcessor* node = top->at(i);
        visitor({0, i}, i, top, stop);
        if (stop)
            return;
        ParallelAudioProcessorGroup* parallel = asParallel(node);
        for (int32_t j = 0; parallel && j < parallel->size(); ++j) {
            Group* path = asGroup(parallel->at(j));
            if (!path)
                continue;
            ScopeLock holdPath(path->getLock());
            for (int32_t k = 0; k < path->size(); ++k) {
                visitor({j + 1, k}, k, path, stop);
                if (stop)
                    return;
            }
        }
    }
}

void VeskSigPath::forEachSlotReverse(ReverseSlotVisitor visitor) const {
    if (!root_)
        return;
    bool stop = false;
    Group* top = root_.get();
    // Indexes are read afresh at each step: a visitor may remove what it was
    // given, and nothing is touched after its visit.
    for (int32_t i = top->size() - 1; i >= 0; --i) {
        if (i >= top->size())
            continue;
        ParallelAudioProcessorGroup* parallel = asParallel(top->at(i));
        for (int32_t j = parallel ? parallel->size() - 1 : -1; j >= 0; --j) {
            if (j >= parallel->size())
                continue;
            Group* path = asGroup(parallel->at(j));
            for (int32_t k = path ? path->size() - 1 : -1; k >= 0; --k) {
                if (k >= path->size())
                    continue;
                visitor(k, path, stop);
                if (stop)
                    return;
            }
            visitor(j, parallel, stop);
            if (stop)
                return;
        }
        visitor(i, top, stop);
        if (stop)
            return;
    }
}

void VeskSigPath::forEachSplitter(SplitterVisitor visitor) const {
    if (!root_)
        return;
    bool stop = false;
    for (int32_t i = 0; i < root_->size() && !stop; ++i)
        if (auto* splitter = dynamic_cast<Splitter*>(root_->at(i)))
            visitor(i, splitter, stop);
}

void VeskSigPath::forEachCFx(CFxVisitor visitor) const {
    // The slot walk without the parallel groups themselves.
    forEachSlot([&visitor](SPIndex, int32_t row, Group* group, bool& stop) {
        AudioProcessor* node = group->at(row);
        if (asParallel(node))
            return;
        if (auto* fx = dynamic_cast<CFx*>(node))
            visitor(fx, stop);
    });
}
