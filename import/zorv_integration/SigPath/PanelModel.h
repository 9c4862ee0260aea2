#pragma once

#include <json/value.h>

#include <memory>
#include <string>

#include "import/QzModel/QzCollection.h"
#include "import/QzModel/QzModel.h"

// The control panel of an amp: what the page draws the face from (template,
// artwork, case and brand) and, under "elements", the collection of its
// ControlModel controls.
//
// Reading replaces the controls with a new collection (one "change:elements"
// per read) and then reads the text members; a text missing from the JSON
// keeps its value. Anything but a JSON object changes nothing.
class PanelModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~PanelModel() override = default;
    std::string className() const override { return "PanelModel"; }
    void fromJson(const Json::Value& json) override;
    Json::Value toJson() override;
};

// Makes each control of an amp panel: a reset ControlModel, filled by its
// own fromJson afterwards.
class PanelControlFactory : public QzCollection::ItemFactory {
public:
    std::unique_ptr<QzModel> createItem(const Json::Value& item) override;
};

// The "elements" collection of a panel, or null.
QzCollection* panelElements(QzModel& panel);

// The read both panels share: a new collection filled from "elements" with
// `factory`, which it borrows for this call only, set as "elements"; then
// every other member of the panel's defaults in key order.
void readPanelJson(QzModel& panel, const Json::Value& json, QzCollection::ItemFactory& factory);
