/*
 * Keeps an ordered list of shared values and raises an event after each change to it. append and
 * fromJson go through insertAt, and removeItem through removeAt, so the range and duplicate checks
 * sit in one place; setItems goes round them. The list is changed before trigger runs, so
 * listeners see the new state and may change it again.
 */
#include "import/QzModel/QzCollection.h"

#include <utility>

#include "import/QzModel/QzJson.h"

// The base factory makes nothing, so fromJson skips every entry until a subclass overrides this.
std::unique_ptr<QzModel> QzCollection::ItemFactory::createItem(const Json::Value&) { return nullptr; }

QzCollection::~QzCollection() { items_.clear(); }

void QzCollection::reset() { QzModel::reset(); }

QzVariantPtr QzCollection::collectionItemAt(int32_t index) const {
    return inList(index) ? items_[static_cast<size_t>(index)] : QzVariantPtr();
}

int32_t QzCollection::indexOf(const QzVariantPtr& item) const noexcept {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == item)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void QzCollection::append(QzVariantPtr item) { insertAt(std::move(item), collectionSize()); }

void QzCollection::insertAt(QzVariantPtr item, int32_t index) {
    // An index equal to the size is allowed and appends. A null item counts as a value here: the
    // first is accepted, a second is refused as already held.
    if (index < 0 || index > collectionSize() || indexOf(item) != -1)
        return;
    items_.insert(items_.begin() + index, item);
    QzValueMap args;
    args["item"] = std::move(item);
    args["index"] = makeIntVariant(index);
    trigger("add", args);
}

void QzCollection::removeAt(int32_t index) {
    if (!inList(index))
        return;
    QzValueMap args;
    // Taken before the erase, after which this index belongs to the next item.
    args["item"] = items_[static_cast<size_t>(index)];
    args["index"] = makeIntVariant(index);
    items_.erase(items_.begin() + index);
    trigger("remove", args);
}

void QzCollection::removeItem(const QzVariantPtr& item) {
    const int32_t index = indexOf(item);
    if (index != -1)
        removeAt(index);
}

void QzCollection::exchange(int32_t index1, int32_t index2) {
    if (!inList(index1) || !inList(index2))
        return;
    // Equal indexes swap an item with itself and still raise the event.
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    QzValueMap args;
    args["index1"] = makeIntVariant(index1);
    args["index2"] = makeIntVariant(index2);
    trigger("exchange", args);
}

void QzCollection::setItems(std::vector<QzVariantPtr> items) {
    // Values held only by the old list are released here, before listeners run, and get no
    // "remove" event.
    items_ = std::move(items);
    trigger("reset", QzValueMap{});
}

void QzCollection::fromJson(const Json::Value& json) {
    const Json::Value& entries = zorv::json::member(json, "items");
    // A missing "items" arrives as a JSON null and ends here. The items already held stay, so
    // reading the same JSON twice appends its entries twice.
    if (!entries.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const Json::Value& entry = entries[i];
        // Looked up for every entry: an "add" listener may clear it.
        if (factory_ == nullptr)
            return;
        if (!entry.isObject())
            continue;
        std::unique_ptr<QzModel> item = factory_->createItem(entry);
        if (!item)
            continue;
        item->fromJson(entry);
        // The model is filled before this point, so "add" listeners see its values and not just
        // its defaults.
        append(makeModelVariant(std::move(item)));
    }
}

Json::Value QzCollection::toJson() {
    Json::Value list(Json::arrayValue);
    // Over a copy: an item's toJson must not pull the list from under us.
    const std::vector<QzVariantPtr> held = items_;
    for (const QzVariantPtr& item : held) {
        Json::Value entry;
        // Entries without a JSON form are dropped and later ones move up: of [a, null, b], b is
        // written at index 1.
        if (variantToJson(item, entry))
            list.append(std::move(entry));
    }
    Json::Value out(Json::objectValue);
    out["items"] = std::move(list);
    return out;
}

std::unique_ptr<QzCollection> makeEmptyCollection() { return makeModel<QzCollection>(); }

QzVariantPtr makeCollectionVariant() { return makeModelVariant(makeEmptyCollection()); }
