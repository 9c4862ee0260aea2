#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/ICFxMidi.h"

// The node the signal path puts into its slots: it forwards every node
// operation to a shared effect node, and turns learned controllers and
// automation into parameter changes and on/off switching.
//
// The decorator has no effect and no descriptor of its own; its own lock
// guards only its format record. Fx observers added through it attach to
// the decorated node and are told with that node. Wrapping changes neither
// the node's active state nor its effect.
class CFxMidiDeco : public CFx, public ICFxMidi {
public:
    // The amp flag, unless given, comes from the gear catalogue: whether the
    // node's name is one of the ids Gear.cfg marks as amps. Throws
    // std::invalid_argument for a null node.
    explicit CFxMidiDeco(std::shared_ptr<CFx> decorated, std::optional<bool> isAmp = std::nullopt);
    // Takes the node over, sharing it from now on.
    CFxMidiDeco(CFx* decorated, bool isAmp);
    ~CFxMidiDeco() override;

    // --- the node, forwarded -----------------------------------------------------
    // Both switch the decorated node on with its effect (activateAndNotify).
    void activate() override;
    void deactivate() override;
    bool isActive() const override;
    bool process(AudioBuffers& buffers) override;
    bool isSplitter() const override { return false; }
    bool isMixer() const override { return false; }
    std::string getName() const override;
    // True for the decorated node itself and for any decorator of it.
    bool matches(const AudioProcessor* node) const override;
    // Hands the format on through the decorated node's setAudioFormat, so
    // its own record stays current.
    void audioFormatChanged(const AudioFormat& format) override;
    IFxDescriptor* getDescriptor() const override;
    void refresh() override;
    void activateAndNotify(int32_t unused) override;
    void setSampleRate(double rate) override;
    int32_t getChannelMode() const override;
    void setChannelMode(int32_t channels) override;
    std::wstring getId() const override;
    int32_t getNumParameters() const override;
    std::wstring getParameterName(int32_t index) override;
    float getParameterValue(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getMeterKind(int32_t kind) override;
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    void setParameterLocked(int32_t index, float value) override;
    void processBlockLocked(const FxBlock& block) override;
    void addObserver(IFxObserver* observer) override;
    void removeObserver(IFxObserver* observer) override;
    void clearObservers() override;
    // True when the pointer holds the decorated node.
    virtual bool isDecorating(const std::shared_ptr<CFx>& node) const;

    // --- MIDI and automation ---------------------------------------------------
    // Each parameter on the controller, ascending: 32 toggles the node
    // (whatever the value), any other is set to value / 127.
    void onMidiCc(int32_t cc, int32_t value) override;
    // 32 switches off below 0.5 (NaN included) and on from 0.5; any other
    // parameter is set to the value. False for an empty slot.
    bool applyAutomation(int32_t slot, float value) override;

    // 1 for the on/off parameter, else the index map's entry, -1 without one.
    int32_t mapParameterIndex(int32_t index) const;

    const std::shared_ptr<CFx>& getDecorated() const { return decorated_; }
    bool isAmp() const { return isAmp_; }
    // The text the presets and the signal path keep with the slot (its
    // unique id).
    const std::string& getText() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

private:
    std::shared_ptr<CFx> decorated_;
    bool isAmp_;
    std::map<int32_t, int32_t> indexMap_;
    std::string text_;
};
