#pragma once

// Named effect nodes for the effect chain, the pool and the slot structure:
// each counts its destructions and refreshes, so a test sees every node
// destroyed exactly once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

namespace zorv::test {

struct NodeCounts {
    int destroyed = 0;
    int refreshed = 0;
};

// An effect node without an effect, answering its tag as its name.
class TaggedNode : public CFx {
public:
    TaggedNode(std::string tag, NodeCounts* counts = nullptr, IFxDescriptor* descriptor = nullptr)
        : CFx(descriptor, nullptr), tag_(std::move(tag)), counts_(counts) {}
    ~TaggedNode() override {
        if (counts_)
            ++counts_->destroyed;
    }
    std::string getName() const override { return tag_; }
    void refresh() override {
        if (counts_)
            ++counts_->refreshed;
        if (onRefresh)
            onRefresh();
    }
    std::function<void()> onRefresh;

private:
    std::string tag_;
    NodeCounts* counts_;
};

// Makes tagged nodes "<id>#1", "<id>#2", ... counted together.
class TaggedDescriptor : public IFxDescriptor {
public:
    TaggedDescriptor(std::wstring id, NodeCounts* counts) : id_(std::move(id)), counts_(counts) {}
    std::wstring getId() const override { return id_; }
    std::unique_ptr<CFx> createFx() override {
        ++made;
        return std::make_unique<TaggedNode>(std::string(id_.begin(), id_.end()) + "#" + std::to_string(made), counts_,
                                            this);
    }
    IFxCategory* getCategory() override { return nullptr; }
    void setProvider(IFxDescriptorProvider*) override {}
    std::wstring getTypeName() const override { return id_; }

    int made = 0;

private:
    std::wstring id_;
    NodeCounts* counts_;
};

// Keeps every kind the slot observers are told.
class KindRecorder : public ISlotObserver {
public:
    std::vector<int32_t> kinds;
    void currentProcessorChanged(int32_t kind) override { kinds.push_back(kind); }
};

// Counts a vector's removals and sees it go.
class RemovalCounter : public IVectorObserver<qz::audioprocessor::AudioProcessor*> {
public:
    int removed = 0;
    bool destroyed = false;
    void didRemove(int, qz::audioprocessor::AudioProcessor*) override { ++removed; }
    void subjectDestroyed() override { destroyed = true; }
};

}  // namespace zorv::test
