/*
 * Reads and writes a pedal's panel, converting each control's "indexID" between a JSON array and
 * the comma-separated text the member holds. On reading, the factory joins the array while it
 * makes the control. On writing, toJson takes the general JSON of the whole panel and then swaps
 * each control's text for an array, pairing written entries with held items by position.
 */
#include "import/zorv_integration/SigPath/DistPanelModel.h"

#include <optional>

#include "import/QzModel/QzJson.h"
#include "import/QzModel/TextParts.h"
#include "import/zorv_integration/SigPath/ControlModel.h"
#include "import/zorv_integration/SigPath/PanelModel.h"

namespace {
const char kElements[] = "elements";
const char kIndexId[] = "indexID";

// Texts as they stand, integers in decimal, reals as "%f"; anything else
// gives an empty part.
std::string joinIndexList(const Json::Value& parts) {
    std::string joined;
    for (Json::ArrayIndex i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += ',';
        // An element that gives no text still keeps its comma, so the later parts hold their
        // places: ["3", {}, 4] becomes "3,,4".
        joined += zorv::json::readString(parts[i]).value_or(std::string());
    }
    return joined;
}
}  // namespace

QzValueMap DistPanelModel::defaults() const {
    QzValueMap members;
    for (const char* key : {"templateId", "font-family", "Texture", "Box", "panelStyle", "Control"})
        members[key] = makeStringVariant("");
    members["showsKnobs"] = makeIntVariant(0);
    members[kElements] = makeCollectionVariant();
    return members;
}

void DistPanelModel::fromJson(const Json::Value& json) {
    DistPanelControlFactory factory;
    readPanelJson(*this, json, factory);
}

Json::Value DistPanelModel::toJson() {
    Json::Value out =
        toJsonKeys({"templateId", "showsKnobs", "font-family", "Texture", "Box", "panelStyle", "Control", kElements});
    QzCollection* controls = panelElements(*this);
    // The kinds are tested before "items" is indexed, because JsonCpp refuses a text key on a
    // value that is neither an object nor null.
    if (controls == nullptr || !zorv::json::member(out, kElements).isObject() ||
        !zorv::json::member(out[kElements], "items").isArray())
        return out;
    Json::Value& written = out[kElements]["items"];
    // Entry j of the array is the j-th item the collection wrote: null items
    // were left out, so walk the items as its toJson did.
    Json::ArrayIndex j = 0;
    for (const QzVariantPtr& item : controls->collectionItems()) {
        // A skipped item must not advance j: with A, null and B held, two entries are written and
        // B belongs to entry 1.
        if (!variantWritesJson(item))
            continue;
        if (j >= written.size())
            break;
        // j moves on before the tests below, so an entry left unchanged still uses up its
        // position.
        Json::Value& entry = written[j++];
        QzModel* control = variantToModel(item);
        if (control == nullptr || !entry.isObject() || !control->has(kIndexId))
            continue;
        // Starting from an empty array makes an empty "indexID" come out as [] and not as a list
        // holding one empty text.
        Json::Value parts(Json::arrayValue);
        for (const std::string& part : splitIndexList(control->getString(kIndexId)))
            parts.append(part);
        entry[kIndexId] = std::move(parts);
    }
    return out;
}

std::unique_ptr<QzModel> DistPanelControlFactory::createItem(const Json::Value& item) {
    auto control = makeModel<ControlModel>();
    const bool present = item.isObject() && item.isMember(kIndexId);
    const Json::Value& indexId = zorv::json::member(item, kIndexId);
    if (!present || indexId.isArray())
        control->set(kIndexId, makeStringVariant(joinIndexList(indexId)));
    return control;
}

std::vector<std::string> splitIndexList(const std::string& indexList) {
    return zorv::models::splitAsLines(indexList, ',');
}
