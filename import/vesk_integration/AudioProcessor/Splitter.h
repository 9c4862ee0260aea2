#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/framework/IFxCommon.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/DualPathDescriptor.h"
#include "import/vesk_integration/AudioProcessor/ICFxMidi.h"
#include "import/vesk_integration/AudioProcessor/SplitAndMixAudioProcessorGroup.h"

class Mixer;

// The dual path: one node that splits the signal into two paths, runs each
// path's own chain and mixes them back into one stereo signal. It is at once
// a split-and-mix group (its children are the two path chains, path 0
// first, which it owns), an effect node and a MIDI-learnable object, with one
// identity: one active flag and one address as an AudioProcessor. The
// splitting and the mixing are two registry effects, "VESK.Splitter" and
// "VESK.Mixer", owned by the node; the node's four parameters are the split's,
// and the Mixer node that stands behind it in the top-level chain exposes the
// mix settings.
//
// Layout: path A (path 0) at channel c, path B (path 1) at c + 2, for one
// channel 0 and 2, in the effects and in the node alike. The node handles
// channels 0 and 1 and copies any others through.
//
// Buffers: every buffer is a member, sized for the format's block size (4096
// until a format comes) on the thread that sets it; process() allocates
// nothing. Blocks longer than that run in pieces.
//
// Locks: process() holds the child lock (the path chains) for the whole
// block and takes the node lock around each effect call; every write to the
// two effects from another thread goes through the node lock.
class Splitter final : public qz::audioprocessor::SplitAndMixAudioProcessorGroup, public CFx, public ICFxMidi {
public:
    static constexpr int32_t kParameterCount = 4;
    static constexpr int32_t kSplitMode = 0;
    static constexpr int32_t kRouting = 1;
    // The path width: a path carries one or two channels.
    static constexpr int32_t kPathChannels = 2;

    // The node's descriptor, "VESK.Splitter", one per process.
    class SplitterDescriptor final : public DualPathDescriptor {
    public:
        static SplitterDescriptor& instance();
        // A new splitter.
        std::unique_ptr<CFx> createFx() override;

    private:
        SplitterDescriptor();
    };

    // Over the registry's "VESK.Splitter" and "VESK.Mixer", each in a
    // two-channel wrapper, switched on.
    Splitter();
    // Over the given effects (switched on here); a null one gives silence
    // where it would have written.
    Splitter(std::unique_ptr<IFxCommon> splitting, std::unique_ptr<IFxCommon> mixing);
    // Destroys the path chains and their nodes, and unlinks its mixer.
    ~Splitter() override;

    using ObservableVector<qz::audioprocessor::AudioProcessor*>::addObserver;
    using ObservableVector<qz::audioprocessor::AudioProcessor*>::removeObserver;
    using CFx::addObserver;
    using CFx::removeObserver;

    // --- the node ---------------------------------------------------------------
    // Splits, runs each enabled path's chain, mixes. A disabled path gives
    // silence and its chain is not run; a path whose chain processes nothing
    // (none, empty, inactive) passes its split signal on. True when a path
    // chain processed; otherwise the outputs are left as they were.
    bool process(AudioBuffers& buffers) override;
    bool isSplitter() const override { return true; }
    bool isMixer() const override { return false; }
    std::string getName() const override;
    // A format of channels > 0: the buffers for its block size (only when it
    // changes), the format to both paths, then tempo, channel count and rate
    // to both effects under the node lock, each only when it changed; so a
    // tempo change, which the host sends from the audio thread, never
    // re-prepares an effect.
    void audioFormatChanged(const AudioFormat& format) override;

    // --- the mix settings (the mixing effect's parameters) ------------------------
    // Paths are 0 and 1; any other reads 0 (false) and writes nothing. Pan is
    // 0..1 here (0.5 the centre), gain and delay 0..1; other values, NaN
    // among them, are ignored.
    float getPan(int path) const override;
    float getGain(int path) const override;
    bool isPathEnabled(int path) const override;
    bool isGainLinked() const override;
    void setPan(int path, float value) override;
    // While linked a kept gain goes to both paths.
    void setGain(int path, float value) override;
    void setPathEnabled(int path, bool enabled) override;
    // Linking copies path 0's gain to path 1.
    void setGainLinked(bool linked) override;
    void setDelay(int path, float value);
    float getDelay(int path) const;

    // --- the split's parameters ----------------------------------------------------
    // The splitting effect's count (0 without it): to the tree and to MIDI.
    int32_t getNumParameters() const override;
    // Indexes outside 0..3 are refused before the effect is called.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) const;
    // Parameters 0 and 1 as positions: a code below 0.0005 (NaN too) is 0.0,
    // below 0.0015 0.5, else 1.0; others as stored.
    float getNormalizedParameter(int32_t index) const;
    // A 0..1 control value as the code of parameters 0 and 1: below 0.33
    // (NaN too) 0, below 0.67 0.001, else 0.002.
    static float switchCode(float value) noexcept;

    // --- the effect node: every operation reaches the splitting effect ---------------
    void refresh() override;
    void setSampleRate(double rate) override;
    int32_t getChannelMode() const override;
    void setChannelMode(int32_t channels) override;
    std::wstring getParameterName(int32_t index) override;
    float getParameterValue(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getMeterKind(int32_t kind) override;
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    // Sets through setParameter, then tells the fx observers.
    void setParameterLocked(int32_t index, float value) override;

    // --- MIDI ------------------------------------------------------------------------
    // Each parameter on the controller gets value / 127, parameters 0 and 1 as
    // their codes.
    void onMidiCc(int32_t cc, int32_t value) override;
    // The slot's parameter gets the value (0 and 1 as codes); false for an
    // empty slot.
    bool applyAutomation(int32_t slot, float value) override;

    // --- for the Mixer node ---------------------------------------------------------------
    // The mixing effect's text of an index ("" without it).
    std::wstring getMixText(int32_t index);
    void refreshMix();
    Mixer* getMixer() const { return mixer_; }

    IFxCommon* splittingEffect() const { return splitting_.get(); }
    IFxCommon* mixingEffect() const { return mixing_.get(); }

protected:
    // The child lock, which also guards the node's format record.
    CppLock* formatLock() const override { return &getLock(); }
    // The split, path and mix buffers for blocks of blockSize frames.
    void prepareBuffers(int channels, int blockSize) override;

private:
    friend class Mixer;
    using Buffers4 = std::array<FloatBuffer, 2 * kPathChannels>;

    static bool isPath(int path) { return path == 0 || path == 1; }
    float mixParameter(int32_t index) const;
    void setMixParameter(int32_t index, float value);
    // One piece of at most the buffers' length; true when a path chain processed.
    bool processPiece(const AudioBuffers& buffers, int32_t channels, int32_t offset, int32_t frames);

    std::unique_ptr<IFxCommon> splitting_;
    std::unique_ptr<IFxCommon> mixing_;
    std::atomic<bool> gainLinked_{false};
    std::atomic<bool> pathEnabled_[2] = {true, true};
    // The mixer that follows it (set by the mixer; message thread).
    Mixer* mixer_ = nullptr;
    // The rate the effects were prepared for: a format passes a rate on only
    // when it differs.
    double effectsRate_ = 0.0;
    int32_t pieceFrames_ = 0;
    // Split outputs (path 0 at c, path 1 at c + 2), path outputs in the same
    // layout, and the mix when no path processed.
    Buffers4 split_;
    Buffers4 pathOut_;
    std::array<FloatBuffer, kPathChannels> mix_;
    // Views of one piece of them, handed to the path chains.
    Buffers4 splitViews_;
    Buffers4 pathViews_;
};
