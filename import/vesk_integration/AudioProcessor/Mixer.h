#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/DualPathDescriptor.h"
#include "import/vesk_integration/AudioProcessor/ICFxMidi.h"

class Splitter;

// The node that stands right behind a Splitter in the top-level chain and
// exposes the dual path's mix settings as its parameters. It has no effect of
// its own and processes nothing: the splitter mixes. It keeps a pointer to its
// splitter (not owned); the splitter clears it when it goes, and a mixer
// without a splitter (a preset reader makes the mixer first) reads 0 and sets
// nothing.
//
// Parameters, seven: 0-2 gain, pan and delay of path 0, 3-5 those of path 1,
// 6 the gain link (on above 0.5). MIDI and automation offer the first six.
class Mixer final : public CFx, public ICFxMidi {
public:
    static constexpr int32_t kParameterCount = 7;
    static constexpr int32_t kMidiParameterCount = 6;
    static constexpr int32_t kLink = 6;

    // The node's descriptor, "VESK.Mixer", one per process.
    class MixerDescriptor final : public DualPathDescriptor {
    public:
        static MixerDescriptor& instance();
        // A new mixer, not yet linked to a splitter.
        std::unique_ptr<CFx> createFx() override;

    private:
        MixerDescriptor();
    };

    explicit Mixer(Splitter* splitter = nullptr);
    ~Mixer() override;

    // Follows the splitter from now on (null: none); a mixer the splitter
    // had before loses its link.
    void setSplitter(Splitter* splitter);
    Splitter* getSplitter() const { return splitter_; }

    // --- the node ---------------------------------------------------------------
    // Writes nothing: false.
    bool process(AudioBuffers& buffers) override;
    bool isMixer() const override { return true; }
    std::string getName() const override;
    // Nothing of its own to prepare.
    void audioFormatChanged(const AudioFormat& format) override;

    // --- the effect node, through the splitter -----------------------------------------
    int32_t getNumParameters() const override { return kParameterCount; }
    int32_t getNumMidiParameters() const override { return kMidiParameterCount; }
    // "Ch1 Gain" ... "Ch2 Delay", "Link"; "" outside 0..6.
    std::wstring getParameterName(int32_t index) override;
    float getParameterValue(int32_t index) override;
    // The mixing effect's text of the index; "" outside 0..6 or unlinked.
    std::wstring getParameterText(int32_t index) override;
    // Through the splitter's setters (which keep their ranges); outside 0..6
    // or unlinked nothing is set. The fx observers are told in every case.
    void setParameterLocked(int32_t index, float value) override;
    void refresh() override;

    // --- MIDI --------------------------------------------------------------------------
    // Each parameter on the controller gets value / 127 through the table.
    void onMidiCc(int32_t cc, int32_t value) override;
    // The slot's parameter gets the value unchanged; false for an empty slot.
    bool applyAutomation(int32_t slot, float value) override;

private:
    friend class Splitter;

    Splitter* splitter_ = nullptr;
};
