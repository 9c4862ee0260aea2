#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"

#include <exception>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/CFxPool.h"
#include "import/vesk_integration/AudioProcessor/ICFxMidi.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "src/AudioProcessor/utility/InstallFolder.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {

using Node = qz::audioprocessor::AudioProcessor;

constexpr int32_t kOnOff = ICFxMidi::onOffParameter;

bool isAutomationId(int32_t id) { return id >= 0 && id < ICFxMidi::kAutomationSlotCount; }

float onOffValue(const Node& node) { return node.isActive() ? 1.0f : 0.0f; }

}  // namespace

VeskSoundFlowModel::VeskSoundFlowModel(std::unique_ptr<FxDescriptorManager> registry)
    : registry_(registry ? std::move(registry) : std::make_unique<FxDescriptorManager>()) {
    registerEffects();
    loadGearConfig();
    buildEq();
    group_.activate();
    group_.insert(0, getCFxs());
    if (eq_)
        group_.insert(1, eq_.get());
}

VeskSoundFlowModel::~VeskSoundFlowModel() {
    {
        ScopeLock hold(group_.getLock());
        while (group_.size() > 0)
            group_.remove(group_.size() - 1);
    }
    // The nodes go before the descriptors they point at; the pool keeps no
    // idle node of a descriptor that is about to go.
    destroyCFxs();
    eq_.reset();
    for (const auto& descriptor : descriptors_) {
        registry_->unregisterFxDescriptor(descriptor.get());
        getCFxFactory().releaseIdleNodesOf(descriptor.get());
    }
}

void VeskSoundFlowModel::registerEffects() {
    for (const std::string& id : DSPLib::makeFxIdList()) {
        auto descriptor = std::make_unique<FxDescriptor>(DSPLib::utf8ToWide(id));
        descriptor->setProvider(registry_.get());
        registry_->registerFxDescriptor(descriptor.get());
        descriptors_.push_back(std::move(descriptor));
    }
}

void VeskSoundFlowModel::loadGearConfig() {
    const std::string path = zorv::gearCataloguePath(findPluginPackMainFolder());
    std::string text;
    if (!readFileToString(path, text)) {
        qzLog(__FILE__, __LINE__, "Gear configuration %s not found: effects have no category", path.c_str());
        return;
    }
    if (!registry_->loadFxDescriptors(text))
        qzLog(__FILE__, __LINE__, "Gear configuration %s could not be read completely", path.c_str());
}

void VeskSoundFlowModel::buildEq() {
    IFxDescriptor* descriptor = registry_->getDescriptor(kEqId);
    if (!descriptor) {
        qzLog(__FILE__, __LINE__, "No %s effect: the sound flow runs without its equaliser", kEqId);
        return;
    }
    try {
        eq_ = acquireCFx(getCFxFactory(), descriptor);
    } catch (const std::exception& error) {
        qzLog(__FILE__, __LINE__, "%s could not be made (%s): the sound flow runs without its equaliser", kEqId,
              error.what());
        return;
    }
    if (eq_)
        eq_->activateAndNotify(0);
}

bool VeskSoundFlowModel::process(qz::audioprocessor::AudioBuffers& buffers) { return group_.process(buffers); }

void VeskSoundFlowModel::audioFormatChanged(const qz::audioprocessor::AudioFormat& format) {
    group_.setAudioFormat(format);
}

// --- the equaliser -------------------------------------------------------------------------

bool VeskSoundFlowModel::activateEq() {
    if (!eq_)
        return false;
    eq_->activateAndNotify(0);
    return true;
}

bool VeskSoundFlowModel::deactivateEq() {
    if (!eq_)
        return false;
    eq_->deactivate();
    return true;
}

bool VeskSoundFlowModel::isEqActive() const { return eq_ && eq_->isActive(); }

bool VeskSoundFlowModel::setEqParameter(int32_t index, float value) {
    if (!eq_ || index < 0 || index >= eq_->getNumParameters())
        return false;
    eq_->setParameterLocked(index, value);
    return true;
}

float VeskSoundFlowModel::getEqParameter(int32_t index) {
    if (!eq_ || index < 0 || index >= eq_->getNumParameters())
        return 0.0f;
    return eq_->getParameterValue(index);
}

int32_t VeskSoundFlowModel::getEqParameterCount() const { return eq_ ? eq_->getNumParameters() : 0; }

// --- automation ----------------------------------------------------------------------------

void VeskSoundFlowModel::forEachMidiSlot(const MidiVisitor& visitor) const {
    forEachSlot([&visitor](SPIndex position, int32_t row, Group* group, bool& stop) {
        Node* node = group->at(row);
        if (auto* midi = dynamic_cast<ICFxMidi*>(node))
            visitor(position, node, *midi, stop);
    });
}

void VeskSoundFlowModel::applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback) {
    forEachMidiSlot([&](SPIndex position, Node* node, ICFxMidi& midi, bool&) {
        midi.onMidiCc(cc, value);
        if (!callback)
            return;
        auto* splitter = dynamic_cast<Splitter*>(node);
        for (const int32_t parameter : midi.getParametersForCc(cc)) {
            if (splitter)
                callback(position, parameter, splitter->getParameterValue(parameter));
            else if (parameter == kOnOff)
                callback(position, parameter, onOffValue(*node));
            else
                callback(position, parameter, static_cast<float>(value / 127.0));
        }
    });
}

std::string VeskSoundFlowModel::getAutomationParameterName(int32_t id) {
    std::string name;
    forEachMidiSlot([&](SPIndex, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        if (parameter == -1)
            return;
        stop = true;
        // The on/off switch is no parameter of the effect: it has no name.
        auto* fx = dynamic_cast<CFx*>(node);
        if (fx && parameter >= 0 && parameter < fx->getNumParameters())
            name = DSPLib::wideToUtf8(fx->getParameterName(parameter));
    });
    return name;
}

int32_t VeskSoundFlowModel::findAutomationId(int32_t group, int32_t slot, int32_t parameter) {
    int32_t id = -1;
    const SPIndex target{group, slot};
    forEachMidiSlot([&](SPIndex position, Node*, ICFxMidi& midi, bool& stop) {
        if (position == target) {
            id = midi.findAutomationSlot(parameter);
            stop = true;
        }
    });
    return id;
}

float VeskSoundFlowModel::getAutomationValue(int32_t id) {
    float value = 0.0f;
    forEachMidiSlot([&](SPIndex, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        if (parameter == -1)
            return;
        stop = true;
        if (parameter == kOnOff)
            value = onOffValue(*node);
        else if (auto* fx = dynamic_cast<CFx*>(node))
            value = fx->getParameterValue(parameter);
    });
    return value;
}

void VeskSoundFlowModel::setAutomationValue(int32_t id, float value, const AutomationCallback& callback,
                                            bool& handled) {
    handled = false;
    forEachMidiSlot([&](SPIndex position, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        if (!midi.applyAutomation(id, value))
            return;
        stop = true;
        if (auto* splitter = dynamic_cast<Splitter*>(node)) {
            if (callback)
                callback(position, parameter, splitter->getParameterValue(parameter));
            return;
        }
        if (parameter == kOnOff) {
            if (callback)
                callback(position, kOnOff, onOffValue(*node));
            handled = true;
        }
        if (callback)
            callback(position, parameter, value);
    });
}

bool VeskSoundFlowModel::assignAutomationId(int32_t id, int32_t group, int32_t slot, int32_t parameter) {
    if (!isAutomationId(id))
        return false;
    const SPIndex target{group, slot};
    ICFxMidi* targetMidi = nullptr;
    bool conflict = false;
    forEachMidiSlot([&](SPIndex position, Node*, ICFxMidi& midi, bool& stop) {
        const bool isTarget = position == target;
        if (isTarget)
            targetMidi = &midi;
        const int32_t held = midi.getAutomationSlot(id);
        if (held == -1)
            return;
        // The first holder ends the walk; only the target holding the id for
        // this very parameter is no conflict.
        stop = true;
        conflict = !(isTarget && held == parameter);
    });
    if (!targetMidi || conflict)
        return false;
    if (const int32_t previous = targetMidi->findAutomationSlot(parameter); previous != -1)
        targetMidi->clearAutomationSlot(previous);
    targetMidi->setAutomationSlot(id, parameter);
    return true;
}

void VeskSoundFlowModel::removeAutomationId(int32_t id) {
    forEachMidiSlot([id](SPIndex, Node*, ICFxMidi& midi, bool&) { midi.clearAutomationSlot(id); });
}

bool VeskSoundFlowModel::hasAutomationId(int32_t id) {
    if (id == -1)
        return false;
    bool held = false;
    forEachMidiSlot([&](SPIndex, Node*, ICFxMidi& midi, bool& stop) {
        if (midi.getAutomationSlot(id) != -1)
            held = stop = true;
    });
    return held;
}
