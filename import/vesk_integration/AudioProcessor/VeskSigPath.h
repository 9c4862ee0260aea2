#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "import/vesk_integration/AudioProcessor/AudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/CFxs.h"
#include "import/vesk_integration/AudioProcessor/SPIndex.h"

class CFx;
class Splitter;

// Told whenever the signal path's current processor is set, with the kind of
// change (1 the selection cleared, 2 after a preset load, 3 before the path is
// cleared; callers choose others for their own changes).
class ISlotObserver {
public:
    virtual ~ISlotObserver() = default;
    virtual void currentProcessorChanged(int32_t kind) = 0;
};

// The observers of a selection, held shared and told over a copy of the list,
// so an observer may add or remove observers while it is told.
class SlotObservers {
public:
    void add(std::shared_ptr<ISlotObserver> observer);
    void remove(const ISlotObserver* observer);
    void notify(int32_t kind) const;
    void clear() { observers_.clear(); }

private:
    std::vector<std::shared_ptr<ISlotObserver>> observers_;
};

// The slot structure of the signal path: the top-level chain (owned, owning
// its nodes), at most one dual path in it (a Splitter with its Mixer right
// behind), the current processor and the slot observers. Positions are
// SPIndex: section 0 the top-level chain, sections 1 and 2 the splitter's
// paths.
//
// Everything here runs on the message thread, but forEachSlot, which the
// MIDI handling may call from its own thread. Each vector change takes its
// chain's lock; an operation of several changes (a move, the dual path's
// insertion and removal, clearing, loading) holds the top-level chain's lock
// throughout, so no block sees it half done.
//
// Every operation checks its positions: a section other than 0-2, a negative
// row or a row past its chain does nothing (false, none, or (-1, -1)).
class VeskSigPath {
public:
    using AudioProcessor = qz::audioprocessor::AudioProcessor;
    using Group = qz::audioprocessor::AudioProcessorGroup;
    // Visitors are callables held by value for the walk; they end it at once
    // by setting the stop flag.
    using SlotVisitor = std::function<void(SPIndex position, int32_t row, Group* group, bool& stop)>;
    using ReverseSlotVisitor = std::function<void(int32_t row, Group* group, bool& stop)>;
    using SplitterVisitor = std::function<void(int32_t row, Splitter* splitter, bool& stop)>;
    using CFxVisitor = std::function<void(CFx* node, bool& stop)>;

    // Makes the top-level chain (initCFxs).
    VeskSigPath();
    // destroyCFxs.
    virtual ~VeskSigPath();
    VeskSigPath(const VeskSigPath&) = delete;
    VeskSigPath& operator=(const VeskSigPath&) = delete;

    // A new, active, owning top-level chain and no slot observers (a chain
    // there already is destroyed first).
    void initCFxs();
    // Removes every slot (so every node is destroyed once), destroys the
    // chain and lets the slot observers go.
    void destroyCFxs();
    // The top-level chain; null after destroyCFxs.
    CFxs* getCFxs() const { return root_.get(); }
    int32_t getSlotCount() const;
    // The top-level node at row; null outside.
    AudioProcessor* getProcessorAt(int32_t row) const;

    void addSlotObserver(std::shared_ptr<ISlotObserver> observer);
    void removeSlotObserver(const ISlotObserver* observer);

    // --- finding ----------------------------------------------------------------------
    // The top-level chain first, then the splitter's paths; a node matches
    // through matches() (a decorator matches the node it wraps).
    SPIndex findPosition(const AudioProcessor* processor) const;
    SPIndex getCurrentPosition() const;
    // Section 0: the top-level chain; section s > 0: child (s - 1) mod 2 of
    // the ((s - 1) / 2)-th top-level parallel group. Null when none.
    Group* findGroupAt(int32_t section) const;
    // The same, counting Splitter nodes.
    Group* findSplitterPath(int32_t section) const;
    // The top-level node at row when it is a parallel group (the splitter).
    Group* getParallelGroupAt(int32_t row) const;
    int32_t getPathCount(int32_t row) const;
    int32_t countSplitters() const;

    // --- selection ----------------------------------------------------------------------
    AudioProcessor* getCurrentProcessor() const { return current_; }
    // A Splitter, a CFxMidiDeco or none is taken as it is; a bare effect
    // node selects the first slot node that is it or a decorator of it, and
    // one in no slot leaves the selection. The observers are told in every
    // case.
    void setCurrentProcessor(AudioProcessor* processor, int32_t kind);
    // The node at the position becomes current and the observers are told;
    // nothing (no observer told) when it already is, or there is none.
    void selectSlotAt(SPIndex position, int32_t kind);

    // --- changing slots -------------------------------------------------------------------
    // Inserts a node (never null) before the row; row == size appends. A
    // splitter or mixer goes in through insertSplitterAt only.
    bool insertSlotAt(SPIndex position, AudioProcessor* node);
    // Takes the row out. With keepNode the caller keeps the node (the chain's
    // owns flag is cleared meanwhile and restored); without it the node is
    // destroyed. The chain's observers are told in both cases.
    bool removeSlotAt(SPIndex position, bool keepNode);
    // Puts the node in place of the row; the old node is destroyed.
    bool replaceSlotAt(SPIndex position, AudioProcessor* node);
    // Clears the selection (kind 3), removes every slot and moves the chain's
    // nodes over in order (the chain lets go of them: nothing is owned twice).
    void loadSerialGroup(CFxs* chain);
    // removeAllSlots(false).
    void clearSlots();
    // Removes every node, last to first, each path's rows before the path.
    // With keepSplitters the dual path stays whole (splitter, its emptied
    // paths, its mixer) and only the effects go.
    void removeAllSlots(bool keepSplitters);
    // The splitter at the top-level row and a new Mixer for it at row + 1,
    // activated when the splitter is. False, and nothing taken, when a
    // splitter is there already, for null or a row outside 0..size: the
    // caller still owns the splitter then.
    bool insertSplitterAt(int32_t row, Splitter* splitter);
    // Removes the parallel group at the row and the Mixer behind it, which
    // destroys both, the path chains and their nodes.
    bool removeSplitterAt(int32_t row);
    // Two slots change places (a swap). The mixer never moves by itself and
    // follows its splitter, which never enters a path. True when the dual
    // path changed shape: a move onto or from the splitter, or an exchange
    // between the two paths.
    bool moveSlot(SPIndex from, SPIndex to);

    // --- walking ----------------------------------------------------------------------------
    // Top-level rows in order as (0, row); right after a parallel group, each
    // of its path chains j and their rows k as (j + 1, k). Holds the
    // top-level chain's lock for the whole walk and a path chain's while it is
    // inside that path, so no visited node goes meanwhile; a visitor does
    // short work (a block waits for the walk) and removes nothing.
    void forEachSlot(SlotVisitor visitor) const;
    // Top-level rows last to first; at a parallel group its paths last to
    // first, each path's rows last to first (with the path as group), then
    // the path itself (with the parallel group); then the row itself. A
    // visitor may remove the row it is given.
    void forEachSlotReverse(ReverseSlotVisitor visitor) const;
    void forEachSplitter(SplitterVisitor visitor) const;
    // Top-level effect nodes (a Mixer is one) and the paths' nodes, in
    // order; the splitter itself is not visited.
    void forEachCFx(CFxVisitor visitor) const;

private:
    void notifySlotObservers(int32_t kind);
    // Forgets a current processor that no slot holds any more (destroyed by
    // a removal), comparing addresses only.
    void forgetVanishedSelection();
    Group* pathOf(SPIndex position) const;
    bool exchangeAcross(Group* a, int32_t rowA, Group* b, int32_t rowB);

    std::unique_ptr<CFxs> root_;
    AudioProcessor* current_ = nullptr;
    SlotObservers observers_;
};
