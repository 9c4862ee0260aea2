/*
 * Keeps a chain of effects and an optional equaliser in one processing group, and maps MIDI
 * controllers and automation ids onto the parameters of the nodes in the chain. Construction
 * registers a descriptor per effect id, reads the gear configuration and only then makes the
 * equaliser, which needs its descriptor. Audio passes through the group, while every automation
 * call walks the slots under the chain locks and asks each node's own id table. Values to report
 * are collected during such a walk and handed to the callback once it has ended. The destructor
 * takes everything down in dependency order: group, nodes, descriptors.
 */
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"

#include <algorithm>
#include <cstddef>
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
constexpr int32_t kMidiMax = 127;
// Room for the reports of a typical controller (a few learned parameters)
// without growing under the chain locks.
constexpr std::size_t kReportsReserved = 8;

// Ids run from 0 to the slot count less one. The -1 that the lookups use for "none" fails here, so
// it is never used to index a node's table.
bool isAutomationId(int32_t id) { return id >= 0 && id < ICFxMidi::kAutomationSlotCount; }

float onOffValue(const Node& node) { return node.isActive() ? 1.0f : 0.0f; }

// An effect, not the dual path's splitter or mixer: only effects have the
// on/off switch 32.
bool isEffect(const Node& node) { return !node.isSplitter() && !node.isMixer(); }

// The node as the effect node that has the parameter; null when it has no
// such parameter, so reading it never logs an index out of range.
CFx* parameterOf(Node& node, int32_t parameter) {
    // A node that is no effect node casts to null and so has no parameters here.
    auto* fx = dynamic_cast<CFx*>(&node);
    return fx && parameter >= 0 && parameter < fx->getNumParameters() ? fx : nullptr;
}

}  // namespace

// A null registry is replaced by a new one, so registry_ can be used unchecked everywhere else.
// The group gets the effect chain at row 0 and the equaliser, if there is one, behind it at row 1.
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
        // The group holds plain pointers to the chain and the equaliser, so it is emptied before
        // either is destroyed.
        ScopeLock hold(group_.getLock());
        while (group_.size() > 0)
            group_.remove(group_.size() - 1);
    }
    // The nodes go before the descriptors they point at; the pool keeps no
    // idle node of a descriptor that is about to go.
    destroyCFxs();
    eq_.reset();
    for (const auto& descriptor : descriptors_) {
        // The descriptor objects live until the descriptors_ member is destroyed after this body,
        // so the pointer handed to the registry and the pool still refers to a live object.
        registry_->unregisterFxDescriptor(descriptor.get());
        getCFxFactory().releaseIdleNodesOf(descriptor.get());
    }
}

void VeskSoundFlowModel::registerEffects() {
    for (const std::string& id : DSPLib::makeFxIdList()) {
        auto descriptor = std::make_unique<FxDescriptor>(DSPLib::utf8ToWide(id));
        descriptor->setProvider(registry_.get());
        // The registry gets a plain pointer and descriptors_ keeps the ownership. Moving the
        // unique_ptr afterwards does not change the object's address, and the destructor
        // unregisters each one.
        registry_->registerFxDescriptor(descriptor.get());
        descriptors_.push_back(std::move(descriptor));
    }
}

// Neither a missing nor a partly read file stops the construction: both are logged and the effects
// stay registered.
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

// May leave eq_ null, when there is no descriptor, when making the node throws or when no node is
// returned. Every use of eq_ therefore checks it first.
void VeskSoundFlowModel::buildEq() {
    IFxDescriptor* descriptor = registry_->getDescriptor(kEqId);
    if (!descriptor) {
        qzLog(__FILE__, __LINE__, "No %s effect: the sound flow runs without its equaliser", kEqId);
        return;
    }
    // An exception leaving the constructor would skip the destructor, and with it the
    // unregistering of the descriptors, so it ends here.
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
    // The answer tells whether an equaliser exists, not whether its state changed: activating an
    // active one is still true.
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

// Only the index is checked here; the value is passed on as given.
bool VeskSoundFlowModel::setEqParameter(int32_t index, float value) {
    if (!eq_ || index < 0 || index >= eq_->getNumParameters())
        return false;
    eq_->setParameterLocked(index, value);
    return true;
}

// A 0.0 can also mean that there is no equaliser or no such index; getEqParameterCount tells these
// apart.
float VeskSoundFlowModel::getEqParameter(int32_t index) {
    if (!eq_ || index < 0 || index >= eq_->getNumParameters())
        return 0.0f;
    return eq_->getParameterValue(index);
}

int32_t VeskSoundFlowModel::getEqParameterCount() const { return eq_ ? eq_->getNumParameters() : 0; }

// --- automation ----------------------------------------------------------------------------

template <class Visitor>
void VeskSoundFlowModel::forEachMidiSlot(Visitor&& visitor) const {
    // The slot walk holds the chain locks; the lambda keeps one reference, so
    // the walk's function object needs no allocation.
    forEachSlot([&visitor](SPIndex position, int32_t row, Group* group, bool& stop) {
        Node* node = group->at(row);
        // Nodes without the MIDI interface are passed over, so visitors get only nodes that have
        // an id table.
        if (auto* midi = dynamic_cast<ICFxMidi*>(node))
            visitor(position, node, *midi, stop);
    });
}

// Unlike the lookups by id, this never stops the walk: one controller may drive several nodes, and
// several parameters of one node.
void VeskSoundFlowModel::applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback) {
    if (cc < 0 || cc > kMidiMax)
        return;
    // A controller number out of range is dropped, but a value is clamped: 200 becomes 127 and -5
    // becomes 0.
    value = std::clamp(value, 0, kMidiMax);
    // Maps 0..127 onto 0..1, so 64 gives about 0.504.
    const auto scaled = static_cast<float>(value / 127.0);
    Reports reports;
    if (callback)
        reports.reserve(kReportsReserved);
    forEachMidiSlot([&](SPIndex position, Node* node, ICFxMidi& midi, bool&) {
        // Runs before anything is read back, so the states reported below are those after the
        // controller took effect, and it runs without a callback too.
        midi.onMidiCc(cc, value);
        if (!callback)
            return;
        auto* splitter = dynamic_cast<Splitter*>(node);
        for (const int32_t parameter : midi.getParametersForCc(cc)) {
            // What the MIDI side offers: the mixer's link (its seventh
            // parameter) and indexes past an effect's count are not reported.
            const bool offered = parameter == kOnOff ? isEffect(*node)
                                                     : parameter >= 0 && parameter < midi.getNumMidiParameters();
            if (!offered)
                continue;
            // An ordinary parameter reports the scaled controller value. The splitter's parameters
            // and the on/off switch report what the node now holds, so a switch at controller
            // value 64 reports 1.0 or 0.0, not 0.504.
            float reported = scaled;
            if (splitter)
                reported = splitter->getParameterValue(parameter);
            else if (parameter == kOnOff)
                reported = onOffValue(*node);
            reports.push_back({position, parameter, reported});
        }
    });
    tell(reports, callback);
}

// Empty when the id is out of range or held by no node, and also for the on/off switch, which is
// not among an effect's parameters.
std::string VeskSoundFlowModel::getAutomationParameterName(int32_t id) {
    std::string name;
    if (!isAutomationId(id))
        return name;
    forEachMidiSlot([&](SPIndex, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        if (parameter == -1)
            return;
        // The first holder settles the search, even if its parameter then turns out to have no
        // name.
        stop = true;
        if (CFx* fx = parameterOf(*node, parameter))
            name = DSPLib::wideToUtf8(fx->getParameterName(parameter));
    });
    return name;
}

// The reverse lookup, from a parameter to its id; -1 for an invalid position, a position without a
// MIDI node or a parameter without an id.
int32_t VeskSoundFlowModel::findAutomationId(int32_t group, int32_t slot, int32_t parameter) {
    int32_t id = -1;
    const SPIndex target{group, slot};
    if (!target.isValid())
        return id;
    forEachMidiSlot([&](SPIndex position, Node*, ICFxMidi& midi, bool& stop) {
        if (position == target) {
            id = midi.findAutomationSlot(parameter);
            stop = true;
        }
    });
    return id;
}

// Answers 0.0 for an id that nobody holds, which looks like a real zero; hasAutomationId separates
// the two.
float VeskSoundFlowModel::getAutomationValue(int32_t id) {
    float value = 0.0f;
    if (!isAutomationId(id))
        return value;
    forEachMidiSlot([&](SPIndex, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        if (parameter == -1)
            return;
        stop = true;
        // The switch is the node's state: never asked of the effect, which
        // has no such parameter.
        if (parameter == kOnOff)
            value = onOffValue(*node);
        else if (CFx* fx = parameterOf(*node, parameter))
            value = fx->getParameterValue(parameter);
    });
    return value;
}

void VeskSoundFlowModel::setAutomationValue(int32_t id, float value, const AutomationCallback& callback,
                                            bool& handled) {
    handled = false;
    if (!isAutomationId(id))
        return;
    bool switched = false;
    Reports reports;
    reports.reserve(2);
    forEachMidiSlot([&](SPIndex position, Node* node, ICFxMidi& midi, bool& stop) {
        const int32_t parameter = midi.getAutomationSlot(id);
        // A node that does not take the id leaves the walk running, so the first one that accepts
        // it is the only one changed.
        if (!midi.applyAutomation(id, value))
            return;
        stop = true;
        if (auto* splitter = dynamic_cast<Splitter*>(node)) {
            // Reports the value read back from the splitter instead of the requested one, and
            // leaves handled false.
            reports.push_back({position, parameter, splitter->getParameterValue(parameter)});
            return;
        }
        // A switch is reported twice under the same parameter, first as the resulting state and
        // then as the raw value: 0.7 gives 1.0 or 0.0, then 0.7.
        if (parameter == kOnOff && isEffect(*node)) {
            reports.push_back({position, kOnOff, onOffValue(*node)});
            switched = true;
        }
        reports.push_back({position, parameter, value});
    });
    // Set before the callbacks run, so a callback that looks at the caller's flag sees the final
    // answer. It is true only when an effect's on/off switch was driven.
    handled = switched;
    tell(reports, callback);
}

// Keeps an id with one holder in the whole flow and a parameter with one id. If id 5 belongs to
// another node or another parameter, the call answers false and changes nothing. A negative id
// removes the parameter's id instead.
bool VeskSoundFlowModel::assignAutomationId(int32_t id, int32_t group, int32_t slot, int32_t parameter) {
    // An id no table can hold would clear the parameter's id and claim
    // success; it changes nothing instead.
    if (id >= ICFxMidi::kAutomationSlotCount)
        return false;
    const SPIndex target{group, slot};
    CFxs* root = getCFxs();
    if (!root || !target.isValid())
        return false;
    if (id < 0)
        return clearAutomationIdAt(target, parameter);
    // The target is changed once the walk has passed every processor: the
    // top-level chain and the target's chain are held until then (in the
    // walk's own order), so nothing there changes meanwhile.
    ScopeLock holdRoot(root->getLock());
    Group* targetChain = findGroupAt(target.section);
    if (!targetChain)
        return false;
    ScopeLock holdTarget(targetChain->getLock());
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
    // A conflict met before the target ends the walk early and leaves targetMidi null, so both
    // tests lead to the same refusal.
    if (!targetMidi || conflict)
        return false;
    // The old id goes first, or the parameter would answer to both: moving parameter 3 from id 2
    // to id 7 empties slot 2, then writes 3 into slot 7.
    if (const int32_t previous = targetMidi->findAutomationSlot(parameter); previous != -1)
        targetMidi->clearAutomationSlot(previous);
    targetMidi->setAutomationSlot(id, parameter);
    return true;
}

// False when the position has no MIDI node or the parameter had no id, so true means that
// something was removed.
bool VeskSoundFlowModel::clearAutomationIdAt(SPIndex target, int32_t parameter) {
    bool cleared = false;
    forEachMidiSlot([&](SPIndex position, Node*, ICFxMidi& midi, bool& stop) {
        if (position != target)
            return;
        stop = true;
        if (const int32_t held = midi.findAutomationSlot(parameter); held != -1) {
            midi.clearAutomationSlot(held);
            cleared = true;
        }
    });
    return cleared;
}

void VeskSoundFlowModel::removeAutomationId(int32_t id) {
    if (!isAutomationId(id))
        return;
    // Walks to the end without stopping, so the id is gone from every node's table.
    forEachMidiSlot([id](SPIndex, Node*, ICFxMidi& midi, bool&) { midi.clearAutomationSlot(id); });
}

bool VeskSoundFlowModel::hasAutomationId(int32_t id) {
    if (!isAutomationId(id))
        return false;
    bool held = false;
    forEachMidiSlot([&](SPIndex, Node*, ICFxMidi& midi, bool& stop) {
        if (midi.getAutomationSlot(id) != -1)
            held = stop = true;
    });
    return held;
}

// Called after the walk has released its locks. A report holds plain values and no node pointer,
// so it stays usable even if a callback changes the chain.
void VeskSoundFlowModel::tell(const Reports& reports, const AutomationCallback& callback) {
    if (!callback)
        return;
    for (const Report& report : reports)
        callback(report.position, report.parameter, report.value);
}
