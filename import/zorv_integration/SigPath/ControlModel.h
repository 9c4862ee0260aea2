#pragma once

#include <json/value.h>

#include <string>

#include "import/QzModel/QzModel.h"

// One control on the face of an amp or a pedal: which knob or switch it is
// ("type", its artwork "res", its "position") and the effect parameter it
// drives ("paramID", "indexID"). In a pedal panel "indexID" is a
// comma-separated list of parameter indexes. All five members are texts.
class ControlModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~ControlModel() override = default;
    std::string className() const override { return "ControlModel"; }
    Json::Value toJson() override;
};
