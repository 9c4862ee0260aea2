#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "import/QzModel/QzCollection.h"
#include "import/QzModel/QzModel.h"

// The control panel of a pedal: template, whether the face shows its knobs,
// font, texture, box, style and control artwork for the page, and under
// "elements" its ControlModel controls.
//
// A pedal control's "indexID" is held as a comma-separated text ("3,4") and
// written as a JSON array of texts (["3", "4"]); it is read as either.
// Reading otherwise follows PanelModel; "showsKnobs" missing from the JSON
// reads as 0.
class DistPanelModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~DistPanelModel() override = default;
    std::string className() const override { return "DistPanelModel"; }
    void fromJson(const Json::Value& json) override;
    Json::Value toJson() override;
};

// Makes each control of a pedal panel: a reset ControlModel whose "indexID"
// is, for an array (or no "indexID" at all), the texts of the elements joined
// with ","; the control's own fromJson then leaves an array alone and reads a
// plain text "indexID" as it stands.
class DistPanelControlFactory : public QzCollection::ItemFactory {
public:
    std::unique_ptr<QzModel> createItem(const Json::Value& item) override;
};

// The parts of a held "indexID" as the written array: "a,,b" gives a, "" and
// b; "a," gives a; "" gives none.
std::vector<std::string> splitIndexList(const std::string& indexList);
