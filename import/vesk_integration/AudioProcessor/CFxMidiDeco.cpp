/*
 * Wraps one CFx node, forwards the node interface to it, and turns MIDI controller messages and
 * automation values into parameter changes. The wrapper has no effect of its own: on/off state,
 * parameters and fx observers are those of the decorated node, which it holds through a shared
 * pointer. onMidiCc() and applyAutomation() look up the parameter for a controller or slot and
 * treat onOffParameter as the node's switch.
 */
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"

#include <algorithm>
#include <stdexcept>

#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"

namespace {

// Runs in the initialiser lists, so a wrapper without a node cannot be constructed and the
// forwarding methods need no null check.
std::shared_ptr<CFx> required(std::shared_ptr<CFx> node) {
    if (!node)
        throw std::invalid_argument("no effect node to decorate");
    return node;
}

bool isCatalogueAmp(const CFx& node) {
    const std::vector<std::string> amps = listCatalogueAmpIds();
    return std::find(amps.begin(), amps.end(), node.getName()) != amps.end();
}

}  // namespace

// The CFx base is built without descriptor and effect; its construction's
// deactivate is CFx's own and reaches only the decorator's own flag, so the
// decorated node keeps its state.
CFxMidiDeco::CFxMidiDeco(std::shared_ptr<CFx> decorated, std::optional<bool> isAmp)
    : CFx(nullptr, nullptr), decorated_(required(std::move(decorated))) {
    // The catalogue is searched only when the caller gave no answer; an explicit false is kept.
    isAmp_ = isAmp ? *isAmp : isCatalogueAmp(*decorated_);
}

// Takes ownership of the raw pointer: the node is deleted with its last shared owner, so the
// caller must not delete it or give it to a second, separate shared_ptr.
CFxMidiDeco::CFxMidiDeco(CFx* decorated, bool isAmp)
    : CFx(nullptr, nullptr), decorated_(required(std::shared_ptr<CFx>(decorated))), isAmp_(isAmp) {}

CFxMidiDeco::~CFxMidiDeco() = default;

// Goes to activateAndNotify() because CFx's plain activate() sets the flag but leaves the effect
// switched off.
void CFxMidiDeco::activate() { decorated_->activateAndNotify(0); }
void CFxMidiDeco::deactivate() { decorated_->deactivate(); }
bool CFxMidiDeco::isActive() const { return decorated_->isActive(); }
bool CFxMidiDeco::process(AudioBuffers& buffers) { return decorated_->process(buffers); }
std::string CFxMidiDeco::getName() const { return decorated_->getName(); }

// Two wrappers match when they share a node, and a wrapper matches its bare node. The wrapper test
// must come first: a wrapper is also a CFx, and the second test would compare its own address with
// the node's. Null fails both casts and gives false.
bool CFxMidiDeco::matches(const AudioProcessor* node) const {
    if (const auto* other = dynamic_cast<const CFxMidiDeco*>(node))
        return other->decorated_ == decorated_;
    if (const auto* fx = dynamic_cast<const CFx*>(node))
        return fx == decorated_.get();
    return false;
}

// The wrapper's setAudioFormat() has already stored its own copy and holds its own lock; the node
// then stores a copy and takes its lock inside that one.
void CFxMidiDeco::audioFormatChanged(const AudioFormat& format) { decorated_->setAudioFormat(format); }
IFxDescriptor* CFxMidiDeco::getDescriptor() const { return decorated_->getDescriptor(); }
void CFxMidiDeco::refresh() { decorated_->refresh(); }
void CFxMidiDeco::activateAndNotify(int32_t /*unused*/) { decorated_->activateAndNotify(0); }
void CFxMidiDeco::setSampleRate(double rate) { decorated_->setSampleRate(rate); }
int32_t CFxMidiDeco::getChannelMode() const { return decorated_->getChannelMode(); }
void CFxMidiDeco::setChannelMode(int32_t channels) { decorated_->setChannelMode(channels); }
std::wstring CFxMidiDeco::getId() const { return decorated_->getId(); }
int32_t CFxMidiDeco::getNumParameters() const { return decorated_->getNumParameters(); }
std::wstring CFxMidiDeco::getParameterName(int32_t index) { return decorated_->getParameterName(index); }
float CFxMidiDeco::getParameterValue(int32_t index) { return decorated_->getParameterValue(index); }
std::wstring CFxMidiDeco::getParameterText(int32_t index) { return decorated_->getParameterText(index); }
int32_t CFxMidiDeco::getMeterKind(int32_t kind) { return decorated_->getMeterKind(kind); }

bool CFxMidiDeco::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    return decorated_->getMeterValue(kind, destination, size);
}

void CFxMidiDeco::setParameterLocked(int32_t index, float value) { decorated_->setParameterLocked(index, value); }
void CFxMidiDeco::processBlockLocked(const FxBlock& block) { decorated_->processBlockLocked(block); }
void CFxMidiDeco::addObserver(IFxObserver* observer) { decorated_->addObserver(observer); }
void CFxMidiDeco::removeObserver(IFxObserver* observer) { decorated_->removeObserver(observer); }
void CFxMidiDeco::clearObservers() { decorated_->clearObservers(); }

bool CFxMidiDeco::isDecorating(const std::shared_ptr<CFx>& node) const { return node == decorated_; }

void CFxMidiDeco::onMidiCc(int32_t cc, int32_t value) {
    // Computed in double, then narrowed; values outside 0..127 go on as they
    // are and the effects limit them where they use them.
    const auto scaled = static_cast<float>(value / 127.0);
    // One controller can drive several parameters, and each gets the same scaled value: 127 gives
    // 1.0, 64 about 0.504.
    for (const int32_t parameter : getParametersForCc(cc)) {
        if (parameter == onOffParameter) {
            // A footswitch sends 127 and 0 on alternate presses, or one value
            // every time: each message toggles.
            if (decorated_->isActive())
                decorated_->deactivate();
            else
                decorated_->activateAndNotify(0);
        } else {
            decorated_->setParameterLocked(parameter, scaled);
        }
    }
}

bool CFxMidiDeco::applyAutomation(int32_t slot, float value) {
    const int32_t parameter = getAutomationSlot(slot);
    // False means no parameter is assigned to the slot. True does not prove that the effect took
    // the value, since setParameterLocked() reports no refusal.
    if (parameter == -1)
        return false;
    if (parameter == onOffParameter) {
        // Sets a state instead of toggling as onMidiCc() does, so a repeated value keeps the
        // switch where it is: 0.5 is on, 0.49 off.
        if (value >= 0.5f)
            decorated_->activateAndNotify(0);
        else
            decorated_->deactivate();  // NaN reads as 0: off
    } else {
        // The value goes on unscaled, unlike a controller value.
        decorated_->setParameterLocked(parameter, value);
    }
    return true;
}

int32_t CFxMidiDeco::mapParameterIndex(int32_t index) const {
    // Tested before the map, so an entry stored under onOffParameter would have no effect. Other
    // indexes without an entry give -1.
    if (index == onOffParameter)
        return 1;
    const auto it = indexMap_.find(index);
    return it != indexMap_.end() ? it->second : -1;
}
