#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptorManager.h"
#include "import/vesk_integration/AudioProcessor/SPIndex.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

class CFx;
class ICFxMidi;

// The sound flow: the user's signal path as one processing node. It holds the
// slot structure (the top-level chain with the dual path, the current
// processor, the slot observers), the descriptors of every registered effect
// and the gear categories of Gear.cfg, and the global equaliser "VESK.EQ4"
// that runs after the chain:
//
//   process -> own serial group [ top-level chain, "VESK.EQ4" ]
//
// It also answers the automation and MIDI questions of the signal path by
// walking the slots: every processor with a MIDI side (effect decorators, the
// splitter, the mixer) has its own table of automation ids 0..19, and an id
// belongs to the first processor in walk order that holds it.
//
// Message thread only, but for process (audio thread). Without "VESK.EQ4" in
// the registry the flow runs without an equaliser (logged once when built),
// and the equaliser operations answer false or 0.
class VeskSoundFlowModel : public qz::audioprocessor::AudioProcessor, public VeskSigPath {
public:
    // Called with the position of a processor, a parameter index and a value.
    using AutomationCallback = std::function<void(SPIndex position, int32_t parameter, float value)>;

    static constexpr const char* kEqId = "VESK.EQ4";

    // Registers a descriptor for every registered effect id (in the
    // registry's order), then reads Gear.cfg of the install folder into the
    // registry's categories, then builds and switches on the equaliser. A
    // registry passed in is taken over; without one a new one is made.
    explicit VeskSoundFlowModel(std::unique_ptr<FxDescriptorManager> registry = nullptr);
    ~VeskSoundFlowModel() override;

    // --- the node ---------------------------------------------------------------------
    // Runs the own group: the chain, then the equaliser.
    bool process(qz::audioprocessor::AudioBuffers& buffers) override;
    std::string getName() const override { return "VeskSoundFlowModel"; }
    // Hands the format to the own group, which passes it on to its children.
    void audioFormatChanged(const qz::audioprocessor::AudioFormat& format) override;

    FxDescriptorManager& getDescriptorManager() const { return *registry_; }
    // The defaults that preset reading falls back on; none until packs are read.
    IFxDescriptor* getDefaultAmpDescriptor() const { return defaultAmp_; }
    IFxDescriptor* getDefaultPedalDescriptor() const { return defaultPedal_; }
    // The group run by process: the top-level chain, then the equaliser.
    const qz::audioprocessor::SerialAudioProcessorGroup& getOwnGroup() const { return group_; }

    // --- the equaliser ----------------------------------------------------------------
    CFx* getEq() const { return eq_.get(); }
    bool activateEq();
    bool deactivateEq();
    bool isEqActive() const;
    // The node's locked setter; false without an equaliser or for an index
    // outside its parameters.
    bool setEqParameter(int32_t index, float value);
    float getEqParameter(int32_t index);
    int32_t getEqParameterCount() const;

    // --- automation and MIDI, by walking the slots ---------------------------------------
    // Every processor handles the controller; then, for each of its
    // parameters on the controller, the callback hears the splitter's value,
    // an effect's on/off state for 32, or value / 127.
    void applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback);
    // The name of the parameter the id stands for; empty when nobody holds it.
    std::string getAutomationParameterName(int32_t id);
    // The first id the processor at the position holds for the parameter; -1
    // when none, or no processor is there.
    int32_t findAutomationId(int32_t group, int32_t slot, int32_t parameter);
    // The value behind the id (for 32: 1 on, 0 off); 0 when nobody holds it.
    float getAutomationValue(int32_t id);
    // The first processor that holds the id takes the value. For its on/off
    // switch the callback first hears the new state and handled becomes true;
    // then it hears the value itself (the splitter: its parameter's value).
    void setAutomationValue(int32_t id, float value, const AutomationCallback& callback, bool& handled);
    // Gives the processor at (group, slot) the id for the parameter, freeing
    // the id it held for that parameter. False when no processor is there, the
    // id is outside 0..19, or another processor (or this one, for another
    // parameter) holds the id.
    bool assignAutomationId(int32_t id, int32_t group, int32_t slot, int32_t parameter);
    void removeAutomationId(int32_t id);
    // False for -1 without walking.
    bool hasAutomationId(int32_t id);

protected:
    // The own group's lock also guards this node's format record.
    CppLock* formatLock() const override { return &group_.getLock(); }

private:
    using MidiVisitor = std::function<void(SPIndex position, qz::audioprocessor::AudioProcessor* node,
                                           ICFxMidi& midi, bool& stop)>;
    // The slot walk over processors with a MIDI side.
    void forEachMidiSlot(const MidiVisitor& visitor) const;
    void registerEffects();
    void loadGearConfig();
    void buildEq();

    std::unique_ptr<FxDescriptorManager> registry_;
    std::vector<std::unique_ptr<IFxDescriptor>> descriptors_;
    std::shared_ptr<CFx> eq_;
    mutable qz::audioprocessor::SerialAudioProcessorGroup group_;
    IFxDescriptor* defaultAmp_ = nullptr;
    IFxDescriptor* defaultPedal_ = nullptr;
};
