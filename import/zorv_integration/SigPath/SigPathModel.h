#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "import/QzModel/QzCollection.h"
#include "import/QzModel/QzModel.h"
#include "import/zorv_integration/SigPath/NullSigPath.h"
#include "src/AudioProcessor/AudioProcessorManager/ISigPath.h"

class BlockModel;

// A chain of blocks: "blocks" is a collection of block models, and a
// processing signal path (`qz::zorv::ISigPath`, not owned) follows it index
// for index: every block added, removed or exchanged in the collection is
// added, removed or exchanged at the same index in the path. "selBlock" is the
// "id" of the selected block, or null.
//
// Until a path is given (and after every reset) the model drives the shared
// do-nothing path. The path must outlive the model's hold on it: reset, the
// destructor and setSigPath take the model's blocks out of it (last first)
// before any block can die, so the audio thread never runs a freed block. A
// model tree is therefore destroyed before the processor that runs it.
//
// Reading a chain builds every new block first (effect made, parameters and
// switch set) and only then swaps: the old blocks leave the path one
// "remove" at a time, the new ones enter one "add" at a time. A chain that
// cannot be read whole (no "blocks", "items" not an array, an item without
// a text "id", a block no effect exists for, any exception while building)
// is logged with its cause and changes nothing at all.
class SigPathModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~SigPathModel() override;
    std::string className() const override { return "SigPathModel"; }
    // A new empty "blocks" and the do-nothing path; the old blocks leave the
    // old path first.
    void reset() override;
    // Every chain ends with a tone-matching block: one is added (inactive,
    // command 0) when the chain has none. A chain with a "zorv.predistortion"
    // block is a designed pedal's, made with its mapped effect ids.
    // "selBlock" becomes the first selected block's "id", then
    // "didDeserializeJson" is raised.
    void fromJson(const Json::Value& json) override;
    // {"blocks": {"items": [...]}}.
    Json::Value toJson() override;

    // Null stands the do-nothing path in. The blocks the model holds move, in
    // order, from the old path to the new one.
    void setSigPath(qz::zorv::ISigPath* path);
    qz::zorv::ISigPath* getSigPath() const noexcept { return sigPath_; }

    QzCollection* getBlocks();
    int32_t getBlockCount();
    // Null outside 0..count-1.
    BlockModel* getBlockAt(int32_t index);
    // The first block whose "id" is the id; null when none.
    BlockModel* findBlockById(const std::string& id);
    // Through the collection, which exchanges them in the path.
    void exchangeBlocks(int32_t index1, int32_t index2);

private:
    void followBlocks();
    // Takes the model's blocks out of the path, last first, raising nothing.
    void withdrawBlocks();

    qz::zorv::ISigPath* sigPath_ = &qz::zorv::nullSigPath();
};

// Make each block of a chain from its JSON "id" and throw the text that names
// a block no effect exists for.
class BlockItemFactory : public QzCollection::ItemFactory {
public:
    std::unique_ptr<QzModel> createItem(const Json::Value& item) override;
};

// The same for the stages of a designed distortion pedal (mapped effect ids).
class MappedBlockItemFactory : public QzCollection::ItemFactory {
public:
    std::unique_ptr<QzModel> createItem(const Json::Value& item) override;
};
