#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>

#include "import/vesk_integration/AudioProcessor/SPIndex.h"

namespace qz::zorv {

// The running signal path as the current-preset model, the page's commands
// and the MIDI behaviours see it: effects addressed by position (section 0
// the top-level chain, 1 and 2 the paths of the dual path; row the index in
// that chain), edits of the path, the dual path, its JSON for the page, the
// preset file and the automation ids. Message thread only, but for the
// automation operations, which the MIDI handling and the host also call from
// their own threads.
//
// A position that resolves to nothing changes nothing: the operations answer
// false, 0, "", null JSON or an empty object, and those that say so log why.
class IVeskSigPath {
public:
    // Called with a processor's position, a parameter index and a value.
    using AutomationCallback = std::function<void(SPIndex position, int32_t parameter, float value)>;

    virtual ~IVeskSigPath() = default;

    virtual bool loadPresetFile(const std::string& path) = 0;
    // {"iKorroPreset": {"Fxs": [node JSON of each top-level node]}}.
    virtual Json::Value getPresetJson() = 0;
    // {"Fx": node JSON}; null when nothing is there.
    virtual Json::Value getFxJson(SPIndex position) = 0;
    // [{"index": {"section", "row"}, "active"}] for every top-level node and
    // every effect of the dual path's branches.
    virtual Json::Value getFxActiveStates() = 0;
    // {"power": ..., "parameters": [...]} of an effect, {"parameters": [...]}
    // of the splitter or the mixer; {} when nothing is there.
    virtual Json::Value getFxMidiJson(SPIndex position) = 0;
    virtual bool setFxMidiControl(SPIndex position, int32_t parameter, int32_t controller) = 0;
    virtual bool activateFx(SPIndex position) = 0;
    virtual bool deactivateFx(SPIndex position) = 0;
    virtual bool isFxActive(SPIndex position) = 0;
    virtual bool selectFx(SPIndex position) = 0;
    virtual void setFxParameter(SPIndex position, int32_t index, float value) = 0;
    // The first float of the effect's read-out of that kind; 0 when it is
    // shorter or nothing is there.
    virtual float getFxParameter(SPIndex position, int32_t index) = 0;
    virtual std::string getFxParameterText(SPIndex position, int32_t index) = 0;
    // Kinds 0-5: gain, pan and delay of channel 1, then of channel 2; 6 the
    // gain link (on above 0.5). automationId becomes the mixer's slot of that
    // parameter, -1 when none.
    virtual void setDualPathParameter(int32_t kind, float value, int32_t& automationId) = 0;
    virtual void setSplitterParameter(int32_t index, float value, int32_t& automationId) = 0;
    virtual bool moveFx(SPIndex from, SPIndex to) = 0;
    virtual bool insertFxAt(SPIndex from, SPIndex to) = 0;
    virtual bool removeFxAt(SPIndex position) = 0;
    // 1 sounds branch 0 only, 2 branch 1 only, anything else both.
    virtual void setDualPathRouting(int32_t kind) = 0;
    virtual void toggleDualPath() = 0;
    // One {"index": {"section", "row"}, "active"} per node switched.
    virtual Json::Value toggleAmp1() = 0;
    virtual bool toggleAmp2(Json::Value& switched) = 0;
    virtual Json::Value toggleFxByName(const std::string& name) = 0;
    // A new node of the effect id at the position (before the row, or in
    // place of it with replace); false, and nothing changed, when it cannot
    // be placed.
    virtual bool placeFx(SPIndex position, const std::string& id, const std::string& ampId,
                         const std::string& pedalId, bool replace) = 0;
    virtual bool savePresetFile(const std::string& path, const std::string& name, const std::string& version) = 0;

    // --- automation, through the sound flow's slot walk ---------------------------------
    // Callbacks run after the walk has let go of the chain locks.
    // A controller number and a value 0..127.
    virtual void applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback) = 0;
    virtual std::string getAutomationParameterName(int32_t id) = 0;
    virtual int32_t findAutomationId(SPIndex position, int32_t parameter) = 0;
    virtual float getAutomationValue(int32_t id) = 0;
    virtual void setAutomationValue(int32_t id, float value, const AutomationCallback& callback, bool& handled) = 0;
    virtual bool assignAutomationId(SPIndex position, int32_t parameter, int32_t id) = 0;
    virtual void removeAutomationId(int32_t id) = 0;
    virtual bool hasAutomationId(int32_t id) = 0;
};

}  // namespace qz::zorv
