#pragma once

#include <memory>
#include <string>

#include "import/vesk_integration/AudioProcessor/IVeskSigPath.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/SoundFlow/PresetFileHelper.h"

class CFx;
class CFxMidiDeco;
class Splitter;
class VeskSoundFlowModel;

namespace qz::zorv {

// The user's signal path: a serial group ("VeskSoundFlow", active from the
// start) whose one child is the sound flow it owns, and the message-thread
// interface through which presets, the page's commands and MIDI work on it.
//
// Structural changes run on the message thread and hold the top-level
// chain's lock while they take several steps, so a block never sees half a
// change; nodes, JSON and files are made outside the lock.
//
// When built it first moves an old product data folder aside: a
// Documents/ZORV_FX/Presets without a version.id that holds the library's
// marker is from an earlier layout, and ZORV_FX is renamed whole to
// ZORV_FX_BACKUP-<UUID> (one rename; a failure is logged and nothing moves).
// Then the factory appModel_0.json is copied in when the user has none.
class VeskSigPathImpl : public IVeskSigPath, public qz::audioprocessor::SerialAudioProcessorGroup {
public:
    // The text a current Presets/version.id holds.
    static constexpr const char* kPresetLibraryMarker = "AC547286-F177-447D-9E7F-E0BE0E4F40F5";

    VeskSigPathImpl();
    ~VeskSigPathImpl() override;

    std::string getName() const override { return "VeskSoundFlow"; }

    VeskSoundFlowModel& getSoundFlow() const { return *soundFlow_; }
    // The preset reader and writer; without one, loading and saving log and
    // answer false.
    void setPresetHelperFactory(PresetFileHelperFactory factory) { presetHelpers_ = std::move(factory); }

    // --- IVeskSigPath ------------------------------------------------------------------
    bool loadPresetFile(const std::string& path) override;
    Json::Value getPresetJson() override;
    Json::Value getFxJson(SPIndex position) override;
    Json::Value getFxActiveStates() override;
    Json::Value getFxMidiJson(SPIndex position) override;
    bool setFxMidiControl(SPIndex position, int32_t parameter, int32_t controller) override;
    bool activateFx(SPIndex position) override;
    bool deactivateFx(SPIndex position) override;
    bool isFxActive(SPIndex position) override;
    bool selectFx(SPIndex position) override;
    void setFxParameter(SPIndex position, int32_t index, float value) override;
    float getFxParameter(SPIndex position, int32_t index) override;
    std::string getFxParameterText(SPIndex position, int32_t index) override;
    void setDualPathParameter(int32_t kind, float value, int32_t& automationId) override;
    void setSplitterParameter(int32_t index, float value, int32_t& automationId) override;
    bool moveFx(SPIndex from, SPIndex to) override;
    // Takes the node out whole and inserts it at the target (indexes as they
    // are once it is out). Refused, with nothing taken out, for the splitter
    // or the mixer, and for a target between the splitter and its mixer.
    bool insertFxAt(SPIndex from, SPIndex to) override;
    // The splitter takes the whole dual path with it; the mixer alone is
    // refused.
    bool removeFxAt(SPIndex position) override;
    void setDualPathRouting(int32_t kind) override;
    // Off whenever the top-level chain holds a splitter, else on.
    void toggleDualPath() override;
    Json::Value toggleAmp1() override;
    bool toggleAmp2(Json::Value& switched) override;
    Json::Value toggleFxByName(const std::string& name) override;
    // Plain effect ids only: "ZorvAmp", "ZorvDistortion", an unknown id, an
    // effect that cannot be made, a splitter or mixer to replace, or a target
    // between the splitter and its mixer change nothing and answer false.
    bool placeFx(SPIndex position, const std::string& id, const std::string& ampId, const std::string& pedalId,
                 bool replace) override;
    // Written to a temporary file beside the target and renamed over it, so a
    // failed save leaves the old file.
    bool savePresetFile(const std::string& path, const std::string& name, const std::string& version) override;
    void applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback) override;
    std::string getAutomationParameterName(int32_t id) override;
    int32_t findAutomationId(SPIndex position, int32_t parameter) override;
    float getAutomationValue(int32_t id) override;
    void setAutomationValue(int32_t id, float value, const AutomationCallback& callback, bool& handled) override;
    bool assignAutomationId(SPIndex position, int32_t parameter, int32_t id) override;
    void removeAutomationId(int32_t id) override;
    bool hasAutomationId(int32_t id) override;

    // The effect node at the position (a splitter answers with its effect
    // side); null, and logged, when none.
    CFx* findFx(SPIndex position) const;

private:
    // findFx, logging the complaint when nothing is there.
    CFx* findFxOrSay(SPIndex position, const char* complaint) const;
    Json::Value nodeJson(qz::audioprocessor::AudioProcessor* node, int32_t row) const;
    // "descriptor", "index", "active" and "selected" of a node.
    Json::Value nodeHead(const qz::audioprocessor::AudioProcessor& node, int32_t row,
                         const std::string& descriptor) const;
    Json::Value effectJson(CFx& fx, int32_t row) const;
    Json::Value splitterJson(Splitter& splitter, int32_t row) const;
    Json::Value mixerJson(CFx& mixer, int32_t row) const;
    bool isSelected(const qz::audioprocessor::AudioProcessor* node) const;
    // Clears the selection (kind 1) when it is the node or inside it (a
    // splitter's paths and its mixer).
    void releaseSelectionHeldBy(qz::audioprocessor::AudioProcessor* node);
    void turnDualPathOn();
    void turnDualPathOff();
    // A new decorated node of the descriptor, with a fresh unique id; null,
    // and logged, when it cannot be made.
    std::unique_ptr<CFxMidiDeco> makeNode(const std::string& id) const;

    std::unique_ptr<VeskSoundFlowModel> soundFlow_;
    PresetFileHelperFactory presetHelpers_;
};

}  // namespace qz::zorv
