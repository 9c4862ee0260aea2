/*
 * Keeps the five text members of a control under one key list that serves both the defaults and
 * the written JSON, so a key added there reaches both.
 */
#include "import/zorv_integration/SigPath/ControlModel.h"

#include <vector>

namespace {
const std::vector<std::string>& controlKeys() {
    static const std::vector<std::string> keys{"type", "paramID", "indexID", "res", "position"};
    return keys;
}
}  // namespace

QzValueMap ControlModel::defaults() const {
    QzValueMap members;
    for (const std::string& key : controlKeys())
        members[key] = makeStringVariant("");
    return members;
}

Json::Value ControlModel::toJson() { return toJsonKeys(controlKeys()); }
