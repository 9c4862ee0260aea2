#pragma once

#include <cstdint>
#include <map>
#include <vector>

// What an effect learns of MIDI and host automation: a map from parameter to
// controller number (one controller per parameter; several parameters may
// share one) and 20 automation slots, each holding a parameter or -1.
//
// Parameter 32 is no parameter of the effect: learned to a controller or a
// slot, it switches the effect on and off.
//
// Read and written on the message thread (learning, presets) and read by
// the MIDI handling from its own thread; no lock of its own. The tables of a
// node in the signal path change only under the top-level chain's lock,
// which every slot walk holds.
class ICFxMidi {
public:
    static constexpr int32_t kAutomationSlotCount = 20;
    static constexpr int32_t onOffParameter = 32;

    ICFxMidi() : automation_(kAutomationSlotCount, -1) {}
    virtual ~ICFxMidi() = default;

    // A controller value, 0..127.
    virtual void onMidiCc(int32_t cc, int32_t value) = 0;
    // Learns the parameter to the controller (moving it from any other).
    virtual void setCcMapping(int32_t cc, int32_t parameter);
    // The entries erased, 0 or 1.
    virtual int32_t removeParameterMapping(int32_t parameter);
    // Forgets the controller's first (lowest) parameter: -1 when it had
    // none, else the count erased.
    virtual int32_t removeCcMapping(int32_t cc);
    virtual int32_t getCcForParameter(int32_t parameter) const;
    // The lowest parameter on the controller, -1 when none.
    virtual int32_t getParameterForCc(int32_t cc) const;
    // Every parameter on the controller, ascending.
    virtual std::vector<int32_t> getParametersForCc(int32_t cc) const;
    // Slots outside 0..19 are ignored, and read as -1.
    virtual void setAutomationSlot(int32_t slot, int32_t parameter);
    virtual void clearAutomationForParameter(int32_t parameter);
    virtual void clearAutomationSlot(int32_t slot);
    virtual int32_t getAutomationSlot(int32_t slot) const;
    // The first slot holding the parameter, -1 when none.
    virtual int32_t findAutomationSlot(int32_t parameter) const;
    // An automation value, 0..1; false for an empty slot.
    virtual bool applyAutomation(int32_t slot, float value) = 0;
    // Shares its signature with the effect node's parameter count, so a node
    // that is both answers the two with one override.
    virtual int32_t getNumParameters() const = 0;
    // The parameters offered for learning: the parameter count, unless a node
    // offers fewer to MIDI than it has (the dual-path mixer's link).
    virtual int32_t getNumMidiParameters() const { return getNumParameters(); }

private:
    static bool isSlot(int32_t slot) { return slot >= 0 && slot < kAutomationSlotCount; }

    std::map<int32_t, int32_t> ccOfParameter_;
    std::vector<int32_t> automation_;
};
