/*
 * Turns an amp panel into JSON and back. A read builds a new collection apart from the panel,
 * fills it through a factory lent for that step, sets it under "elements" and then reads the
 * remaining members. The panel and the factory are arguments of that read, so another panel class
 * can use it with its own kind of control.
 */
#include "import/zorv_integration/SigPath/PanelModel.h"

#include <vector>

#include "import/QzModel/QzJson.h"
#include "import/zorv_integration/SigPath/ControlModel.h"

namespace {
const char kElements[] = "elements";

// The collection borrows the factory for one read; it must not keep the
// pointer once the factory (on the reader's stack) is gone, whichever way
// the read ends.
class BorrowedFactory {
public:
    BorrowedFactory(QzCollection& collection, QzCollection::ItemFactory& factory) : collection(collection) {
        collection.setFactory(&factory);
    }
    ~BorrowedFactory() { collection.setFactory(nullptr); }
    BorrowedFactory(const BorrowedFactory&) = delete;
    BorrowedFactory& operator=(const BorrowedFactory&) = delete;

private:
    QzCollection& collection;
};
}  // namespace

QzValueMap PanelModel::defaults() const {
    QzValueMap members;
    for (const char* key : {"templateId", "panel", "corner", "cover", "case_material", "handler", "brand"})
        members[key] = makeStringVariant("");
    members[kElements] = makeCollectionVariant();
    return members;
}

void PanelModel::fromJson(const Json::Value& json) {
    PanelControlFactory factory;
    readPanelJson(*this, json, factory);
}

// Reading takes its keys from defaults(), but writing uses this list: a member added only there
// would be read and never saved.
Json::Value PanelModel::toJson() {
    return toJsonKeys({"templateId", "panel", "corner", "cover", "case_material", "handler", "brand", kElements});
}

std::unique_ptr<QzModel> PanelControlFactory::createItem(const Json::Value&) { return makeModel<ControlModel>(); }

// The cast gives null when the member holds a model of another class, so callers must test the
// result.
QzCollection* panelElements(QzModel& panel) { return dynamic_cast<QzCollection*>(variantToModel(panel.get(kElements))); }

void readPanelJson(QzModel& panel, const Json::Value& json, QzCollection::ItemFactory& factory) {
    if (!json.isObject())
        return;
    std::unique_ptr<QzCollection> controls = makeEmptyCollection();
    {
        // The inner scope ends the loan before the collection moves into the panel, so whoever
        // reacts to the change never meets a collection still pointing at the factory.
        const BorrowedFactory borrowed(*controls, factory);
        controls->fromJson(zorv::json::member(json, kElements));
    }
    panel.set(kElements, makeModelVariant(std::move(controls)));

    std::vector<std::string> keys = variantMapKeys(panel.defaults());
    // The controls are already set, so their key must not go through the general read as well.
    std::erase(keys, kElements);
    panel.fromJsonKeys(keys, json);
}
