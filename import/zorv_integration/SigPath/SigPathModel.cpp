/*
 * Keeps a processing path in step with a chain of block models. Edits are made in the collection,
 * whose add, remove and exchange events are turned into calls on the path with the same indexes.
 * Loading has two phases: a build that may throw and touches neither collection nor path, then a
 * swap that runs through those events. When the path itself is changed, or the model is reset or
 * destroyed, the blocks are moved by direct calls instead, because the collection does not change
 * at that point.
 */
#include "import/zorv_integration/SigPath/SigPathModel.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "import/QzModel/QzJson.h"
#include "import/zorv_integration/SigPath/BlockModel.h"
#include "src/AudioProcessor/utility/QzLog.h"

using qz::zorv::IBlock;

namespace {

constexpr const char* kBlocks = "blocks";
constexpr const char* kToneMatchingId = "zorv.toneMatching";
constexpr const char* kPreDistortionId = "zorv.predistortion";

std::string itemId(const Json::Value& item) {
    return zorv::json::readString(zorv::json::member(item, "id")).value_or("");
}

// Null when the model in the variant is not a BlockModel; a null model pointer also comes through
// the cast as null.
BlockModel* blockOf(const QzVariantPtr& item) { return dynamic_cast<BlockModel*>(variantToModel(item)); }

// Compares the addresses of the processing blocks, not ids, so two blocks with the same id are
// still told apart.
bool holdsBlock(const QzCollection& blocks, const IBlock* block) {
    for (const QzVariantPtr& item : blocks.collectionItems()) {
        const BlockModel* model = blockOf(item);
        if (model != nullptr && model->getSigPathImpl() == block)
            return true;
    }
    return false;
}

// The block every chain ends with when its JSON has none: tone matching,
// switched off, its command channel at 0.
Json::Value toneMatchingItem() {
    Json::Value command(Json::objectValue);
    command["id"] = 0;
    command["value"] = 0;
    Json::Value item(Json::objectValue);
    item["id"] = kToneMatchingId;
    item["isActive"] = false;
    item["name"] = "";
    item["selected"] = false;
    item["params"] = Json::Value(Json::arrayValue);
    item["params"].append(command);
    return item;
}

// Every block of a chain's JSON, made and read, before any of them enters a
// path. Throws a text naming what cannot be read.
std::vector<QzVariantPtr> buildChain(const Json::Value& json) {
    const Json::Value& blocks = zorv::json::member(json, kBlocks);
    if (blocks.isNull())
        throw std::runtime_error("no blocks in json");
    const Json::Value& items = zorv::json::member(blocks, "items");
    if (!items.isArray())
        throw std::runtime_error("the blocks in json have no \"items\" array");

    bool hasToneMatching = false;
    bool hasPreDistortion = false;
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        // Checked before itemId is used, because itemId turns a missing id into an empty text and
        // the cause would be lost. The number in the message counts from 0.
        if (zorv::json::member(items[i], "id").type() != Json::stringValue)
            throw std::runtime_error("block " + std::to_string(i) + " in json has no text \"id\"");
        const std::string id = itemId(items[i]);
        // Ids are matched by substring, so an id that merely contains the text, such as one with a
        // suffix, counts too.
        hasToneMatching = hasToneMatching || id.find(kToneMatchingId) != std::string::npos;
        hasPreDistortion = hasPreDistortion || id.find(kPreDistortionId) != std::string::npos;
    }
    // A copy, since the caller's JSON is const and the tone-matching item may have to be appended
    // behind the last block.
    Json::Value entries = items;
    if (!hasToneMatching)
        entries.append(toneMatchingItem());

    BlockItemFactory plain;
    MappedBlockItemFactory mapped;
    // One factory serves the whole chain: a single pre-distortion block sends every item, the
    // appended tone matching included, through the mapped factory.
    QzCollection::ItemFactory& factory = hasPreDistortion ? static_cast<QzCollection::ItemFactory&>(mapped) : plain;
    std::vector<QzVariantPtr> built;
    built.reserve(entries.size());
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        std::unique_ptr<QzModel> block = factory.createItem(entries[i]);
        // Parameters are read while no path knows the block. If this throws, the vector frees the
        // blocks built so far and the running chain is untouched.
        block->fromJson(entries[i]);
        built.push_back(makeModelVariant(std::move(block)));
    }
    return built;
}

}  // namespace

// A missing id is looked up as an empty text. The exception passes through buildChain and ends in
// the catch of SigPathModel::fromJson.
std::unique_ptr<QzModel> BlockItemFactory::createItem(const Json::Value& item) {
    std::unique_ptr<BlockModel> block = createBlockModel(itemId(item));
    if (!block)
        throw std::runtime_error("invalid block in json");
    return block;
}

std::unique_ptr<QzModel> MappedBlockItemFactory::createItem(const Json::Value& item) {
    const std::string id = itemId(item);
    std::unique_ptr<BlockModel> block = createMappedBlockModel(id);
    if (!block)
        throw std::runtime_error("invalid block " + id + " in json");
    return block;
}

QzValueMap SigPathModel::defaults() const {
    QzValueMap members;
    members[kBlocks] = makeCollectionVariant();
    members["selBlock"] = QzVariantPtr();
    return members;
}

// The blocks go first, while the collection can still tell which ones are the model's. The
// listeners capture this, so they must be gone before the model is.
SigPathModel::~SigPathModel() {
    withdrawBlocks();
    if (QzCollection* blocks = getBlocks())
        blocks->offAll(this);
}

// The order matters: withdrawBlocks needs both the old path and the old collection, so it runs
// before either is replaced. followBlocks comes last, to subscribe to the collection that stands
// after the base reset.
void SigPathModel::reset() {
    withdrawBlocks();
    if (QzCollection* blocks = getBlocks())
        blocks->offAll(this);
    QzModel::reset();
    sigPath_ = &qz::zorv::nullSigPath();
    followBlocks();
}

// The listeners read sigPath_ when an event arrives, not when they are attached, so setSigPath can
// change the path without attaching them again.
void SigPathModel::followBlocks() {
    QzCollection* blocks = getBlocks();
    if (blocks == nullptr)
        return;
    blocks->on("add", this, [this](std::string, const void*, const QzValueMap& args) {
        BlockModel* block = blockOf(variantMapGet(args, "item"));
        // An item that is not a block still takes a slot, as null, which keeps the later indexes
        // equal on both sides.
        sigPath_->insertBlock(block != nullptr ? block->getSigPathImpl() : nullptr,
                              variantToInt(variantMapGet(args, "index")));
        const std::string id = block != nullptr ? block->getString("id") : std::string();
        qzLog(__FILE__, __LINE__, "on block %s added", id.c_str());
    });
    blocks->on("remove", this, [this](std::string, const void*, const QzValueMap& args) {
        sigPath_->removeBlock(variantToInt(variantMapGet(args, "index")));
    });
    blocks->on("exchange", this, [this](std::string, const void*, const QzValueMap& args) {
        sigPath_->exchangeBlocks(variantToInt(variantMapGet(args, "index1")),
                                 variantToInt(variantMapGet(args, "index2")));
    });
}

void SigPathModel::withdrawBlocks() {
    const QzCollection* blocks = getBlocks();
    if (blocks == nullptr)
        return;
    // Going down from the end, a removal never shifts a slot still to be visited: three blocks
    // leave as 2, 1, 0. Blocks in the path that the collection does not hold stay there.
    for (int j = sigPath_->blockCount() - 1; j >= 0; --j) {
        const IBlock* block = sigPath_->blockAt(j);
        if (block != nullptr && holdsBlock(*blocks, block))
            sigPath_->removeBlock(j);
    }
}

void SigPathModel::setSigPath(qz::zorv::ISigPath* path) {
    // Null is replaced before the comparison, so passing null while the do-nothing path is in
    // place changes nothing.
    qz::zorv::ISigPath* next = path != nullptr ? path : &qz::zorv::nullSigPath();
    if (next == sigPath_)
        return;
    withdrawBlocks();
    sigPath_ = next;
    // The collection raises no event here, so the blocks are inserted by hand, in rising order,
    // each behind the ones before it.
    for (int32_t i = 0; i < getBlockCount(); ++i) {
        const BlockModel* block = getBlockAt(i);
        sigPath_->insertBlock(block != nullptr ? block->getSigPathImpl() : nullptr, i);
    }
}

void SigPathModel::fromJson(const Json::Value& json) {
    std::vector<QzVariantPtr> built;
    try {
        built = buildChain(json);
    } catch (const std::exception& error) {
        qzLog(__FILE__, __LINE__, "SigPathModel: chain not loaded, it stays as it was: %s", error.what());
        return;
    } catch (...) {
        qzLog(__FILE__, __LINE__, "SigPathModel: chain not loaded, it stays as it was: unknown exception");
        return;
    }
    // The build has succeeded, so the swap may begin. The path follows it through the listeners:
    // every removal is at index 0, every append at the end.
    QzCollection* blocks = getBlocks();
    if (blocks == nullptr)
        return;
    // Each old block leaves the path before it dies, each new one enters it
    // with its parameters set.
    while (blocks->collectionSize() > 0)
        blocks->removeAt(0);
    for (QzVariantPtr& block : built)
        blocks->append(std::move(block));

    set("selBlock", QzVariantPtr());
    // selBlock was just set to null and stays so when no block is selected. If blocks 1 and 3 both
    // are, the break leaves the id of block 1.
    for (int32_t i = 0; i < getBlockCount(); ++i) {
        BlockModel* block = getBlockAt(i);
        if (block != nullptr && block->isSelected()) {
            const std::string id = block->getString("id");
            qzLog(__FILE__, __LINE__, "found selected block %s", id.c_str());
            set("selBlock", makeStringVariant(id));
            break;
        }
    }
    // Raised last, so listeners find the chain and selBlock in place; a load that failed returned
    // earlier and raises nothing.
    trigger("didDeserializeJson", QzValueMap{});
}

// selBlock is left out; fromJson finds it again from the blocks' own selected state.
Json::Value SigPathModel::toJson() { return toJsonKeys({kBlocks}); }

// Looked up afresh on each call, since reset may put another collection in place; do not keep the
// pointer across one.
QzCollection* SigPathModel::getBlocks() {
    return dynamic_cast<QzCollection*>(variantToModel(variantMapGet(values, kBlocks)));
}

int32_t SigPathModel::getBlockCount() {
    const QzCollection* blocks = getBlocks();
    return blocks != nullptr ? blocks->collectionSize() : 0;
}

// Also null when the item at the index is not a BlockModel.
BlockModel* SigPathModel::getBlockAt(int32_t index) {
    const QzCollection* blocks = getBlocks();
    return blocks != nullptr ? blockOf(blocks->collectionItemAt(index)) : nullptr;
}

BlockModel* SigPathModel::findBlockById(const std::string& id) {
    for (int32_t i = 0; i < getBlockCount(); ++i) {
        BlockModel* block = getBlockAt(i);
        if (block != nullptr && block->getString("id") == id)
            return block;
    }
    return nullptr;
}

void SigPathModel::exchangeBlocks(int32_t index1, int32_t index2) {
    if (QzCollection* blocks = getBlocks())
        blocks->exchange(index1, index2);
}
