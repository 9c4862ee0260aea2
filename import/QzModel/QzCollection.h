#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/QzModel/QzModel.h"

// An ordered list of values, as a rule child models: the controls of a panel,
// the blocks of a signal path, the entries of a browse path. Every insertion,
// removal and exchange raises an event so that a signal path or the page can
// follow:
//
//   "add"      {"item", "index"}   insertAt, append, fromJson
//   "remove"   {"item", "index"}   removeAt, removeItem (the position it had)
//   "exchange" {"index1", "index2"}
//   "reset"    {}                  setItems
//
// Indexes are Int values. An item is never held twice (by pointer: two values
// with equal contents are two items). An index outside the list changes
// nothing and raises nothing: indexes come from page commands and files.
//
// The JSON form is {"items": [...]}. Reading appends one model per entry,
// made by the owner's item factory. The collection only borrows the factory,
// and owners set it for the one call that needs it; without one, reading adds
// nothing.
class QzCollection : public QzModel {
public:
    class ItemFactory {
    public:
        virtual ~ItemFactory() = default;
        // A new, reset model for one JSON entry, or null to skip the entry.
        // The collection fills it with the model's own fromJson.
        virtual std::unique_ptr<QzModel> createItem(const Json::Value& item);
    };

    QzValueMap defaults() const override { return {}; }
    ~QzCollection() override;
    std::string className() const override { return "QzCollection"; }
    // The base's reset: there are no members; the items stay.
    void reset() override;

    // Borrowed, never deleted; null clears it.
    void setFactory(ItemFactory* factory) noexcept { factory_ = factory; }
    ItemFactory* factory() const noexcept { return factory_; }

    int32_t collectionSize() const noexcept { return static_cast<int32_t>(items_.size()); }
    const std::vector<QzVariantPtr>& collectionItems() const noexcept { return items_; }
    // A copy of the item, or null for an index outside 0..size-1.
    QzVariantPtr collectionItemAt(int32_t index) const;
    // The first position holding this very value, or -1.
    int32_t indexOf(const QzVariantPtr& item) const noexcept;

    void append(QzVariantPtr item);
    // Before position `index` (0..size; size appends). A held item stays
    // where it is and nothing is raised.
    void insertAt(QzVariantPtr item, int32_t index);
    // The listeners of "remove" still get the item alive; its model dies
    // with its last holder.
    void removeAt(int32_t index);
    void removeItem(const QzVariantPtr& item);
    void exchange(int32_t index1, int32_t index2);
    // Replaces the whole list as given (no duplicate check) and raises
    // "reset" only.
    void setItems(std::vector<QzVariantPtr> items);

    // Appends one model per object entry of "items", each read by its own
    // fromJson before it is added. A factory that throws leaves the items
    // appended so far.
    void fromJson(const Json::Value& json) override;
    // {"items": [...]}, null items left out.
    Json::Value toJson() override;

private:
    bool inList(int32_t index) const noexcept { return index >= 0 && index < collectionSize(); }

    ItemFactory* factory_ = nullptr;
    std::vector<QzVariantPtr> items_;
};

// A new collection without factory or items, reset.
std::unique_ptr<QzCollection> makeEmptyCollection();
// The same, wrapped as a Model value that owns it.
QzVariantPtr makeCollectionVariant();
