/*
 * Keeps two independent tables: the controller learned for a parameter, and the parameter held by
 * each automation slot. The first is keyed by parameter, so a parameter has at most one controller
 * while a controller may drive several parameters, and lookups by controller have to scan. In
 * lookups that return a single number, -1 means nothing was found.
 */
#include "import/vesk_integration/AudioProcessor/ICFxMidi.h"

#include <cstddef>

void ICFxMidi::setCcMapping(int32_t cc, int32_t parameter) { ccOfParameter_[parameter] = cc; }

int32_t ICFxMidi::removeParameterMapping(int32_t parameter) {
    return static_cast<int32_t>(ccOfParameter_.erase(parameter));
}

// Removes one mapping per call, the one getParameterForCc finds first. With parameters 3 and 7 on
// controller 20, the first call removes 3 and returns 1, the second removes 7, and a third returns
// -1.
int32_t ICFxMidi::removeCcMapping(int32_t cc) {
    const int32_t parameter = getParameterForCc(cc);
    return parameter == -1 ? -1 : removeParameterMapping(parameter);
}

int32_t ICFxMidi::getCcForParameter(int32_t parameter) const {
    const auto it = ccOfParameter_.find(parameter);
    return it != ccOfParameter_.end() ? it->second : -1;
}

int32_t ICFxMidi::getParameterForCc(int32_t cc) const {
    for (const auto& [parameter, mapped] : ccOfParameter_)
        if (mapped == cc)
            return parameter;
    return -1;
}

std::vector<int32_t> ICFxMidi::getParametersForCc(int32_t cc) const {
    std::vector<int32_t> parameters;
    for (const auto& [parameter, mapped] : ccOfParameter_)
        if (mapped == cc)
            parameters.push_back(parameter);
    return parameters;
}

void ICFxMidi::setAutomationSlot(int32_t slot, int32_t parameter) {
    if (isSlot(slot))
        automation_[static_cast<std::size_t>(slot)] = parameter;
}

// Goes through all the slots, since setAutomationSlot lets several hold the same parameter.
void ICFxMidi::clearAutomationForParameter(int32_t parameter) {
    for (int32_t& held : automation_)
        if (held == parameter)
            held = -1;
}

void ICFxMidi::clearAutomationSlot(int32_t slot) {
    if (isSlot(slot))
        automation_[static_cast<std::size_t>(slot)] = -1;
}

int32_t ICFxMidi::getAutomationSlot(int32_t slot) const {
    return isSlot(slot) ? automation_[static_cast<std::size_t>(slot)] : -1;
}

// When several slots hold the parameter, the lowest one is returned.
int32_t ICFxMidi::findAutomationSlot(int32_t parameter) const {
    // -1 marks an empty slot; no slot holds it.
    if (parameter == -1)
        return -1;
    for (int32_t slot = 0; slot < kAutomationSlotCount; ++slot)
        if (automation_[static_cast<std::size_t>(slot)] == parameter)
            return slot;
    return -1;
}
