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
// belongs to the first processor in walk order that holds it. Nodes without a
// MIDI side are passed over.
//
// Threads: process runs on the audio thread; the automation operations may
// run on any thread (the MIDI handling calls them from its job thread while
// the page edits the path on the message thread); everything else is the
// message thread's. A walk holds the top-level chain's lock throughout and a
// path chain's while inside it (forEachSlot), gathers what it reports, and
// calls the callback only once every lock is released, in walk order: so no
// walk visits a node that is being removed, and a callback may walk again or
// take locks of its own. Walks only set, switch and read; they never log.
//
// Without "VESK.EQ4" in the registry the flow runs without an equaliser
// (logged once when built), and the equaliser operations answer false or 0.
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
    // an effect's on/off state for 32, or value / 127; only parameters the
    // MIDI side offers are reported (the mixer's six, not its link). A
    // controller outside 0..127 does nothing; the value is limited to 0..127
    // first.
    void applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback);
    // The name of the parameter the id stands for; empty when nobody holds it
    // (or it stands for the on/off switch, which is no parameter).
    std::string getAutomationParameterName(int32_t id);
    // The first id the processor at the position holds for the parameter; -1
    // when none, or no processor is there.
    int32_t findAutomationId(int32_t group, int32_t slot, int32_t parameter);
    // The value behind the id (for 32: 1 on, 0 off); 0 when nobody holds it.
    float getAutomationValue(int32_t id);
    // The first processor that holds the id takes the value (passed on as it
    // is, NaN too). For an effect's on/off switch the callback first hears
    // the new state and handled becomes true; then it hears the value itself
    // (the splitter: only its parameter's stored value).
    void setAutomationValue(int32_t id, float value, const AutomationCallback& callback, bool& handled);
    // An id of 0..19: gives the processor at (group, slot) the id for the
    // parameter, freeing the id it held for that parameter. False, and
    // nothing changed, when no processor is there, the walk meets a holder of
    // the id first (the target holding it for this very parameter is true
    // and changes nothing), or the id is 20 or more.
    // A negative id clears the first id the target holds for the parameter:
    // true when there was one.
    bool assignAutomationId(int32_t id, int32_t group, int32_t slot, int32_t parameter);
    // Clears the id on every processor.
    void removeAutomationId(int32_t id);
    // False for an id outside 0..19 without walking.
    bool hasAutomationId(int32_t id);

protected:
    // The own group's lock also guards this node's format record.
    CppLock* formatLock() const override { return &group_.getLock(); }

private:
    // One call of the caller's callback, gathered under the walk's locks.
    struct Report {
        SPIndex position;
        int32_t parameter;
        float value;
    };
    using Reports = std::vector<Report>;

    // The slot walk over processors with a MIDI side; the visitor is called
    // as visitor(position, node, midi, stop).
    template <class Visitor>
    void forEachMidiSlot(Visitor&& visitor) const;
    // assignAutomationId of a negative id: the first id the processor at the
    // position holds for the parameter is cleared.
    bool clearAutomationIdAt(SPIndex target, int32_t parameter);
    // Calls the callback, when set, with every report in order.
    static void tell(const Reports& reports, const AutomationCallback& callback);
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
