/*
 * Wraps an owned VeskSoundFlowModel in a group and drives it by slot position, reporting its state
 * as JSON. Effect commands resolve an SPIndex through findFx and act on the effect found, while
 * edits go through the model's slot operations. Edits that take more than one step hold the
 * top-level chain's lock across them, so audio blocks and MIDI walks don't meet a half-changed
 * path. A new node belongs to a unique_ptr until a chain has accepted it, and a selected node is
 * deselected before its slot is removed. Preset files are checked or written here as XML, with a
 * helper converting between XML and slots.
 */
#include "import/vesk_integration/AudioProcessor/VeskSigPathImpl.h"

#include <fcntl.h>
#include <tinyxml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/CFxPool.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace qz::zorv {

namespace {

using qz::audioprocessor::AudioProcessor;
using Group = qz::audioprocessor::AudioProcessorGroup;

// Index of the on/off parameter, which effectJson reports as type 1 and getFxMidiJson as the
// separate "power" entry.
constexpr int32_t kOnOff = ICFxMidi::onOffParameter;
constexpr const char* kZorvAmp = "ZorvAmp";
constexpr const char* kZorvDistortion = "ZorvDistortion";

// Null for a null node or one that is not a group, so callers test the result before walking a
// path.
Group* asGroup(AudioProcessor* node) { return dynamic_cast<Group*>(node); }

// True for a splitter, a mixer or any parallel group: the nodes that insertFxAt and placeFx refuse
// to move or replace on their own.
bool isDualPathNode(const AudioProcessor* node) {
    return node && (node->isSplitter() || node->isMixer() ||
                    dynamic_cast<const qz::audioprocessor::ParallelAudioProcessorGroup*>(node));
}

// An amp node: its decorator carries the amp flag (from the gear catalogue),
// or its descriptor is the designed amp's.
bool isAmpNode(const AudioProcessor* node) {
    const auto* deco = dynamic_cast<const CFxMidiDeco*>(node);
    // Only a decorated node can count as an amp; a bare effect, a group or null ends here with
    // false.
    if (!deco)
        return false;
    const IFxDescriptor* descriptor = deco->getDescriptor();
    return deco->isAmp() || (descriptor && DSPLib::wideToUtf8(descriptor->getId()) == kZorvAmp);
}

// An effect without a descriptor gives an empty id rather than a null access.
std::string descriptorIdOf(const CFx& fx) {
    const IFxDescriptor* descriptor = fx.getDescriptor();
    return descriptor ? DSPLib::wideToUtf8(descriptor->getId()) : std::string();
}

// Flips the current state, so callers read isActive() again afterwards to report what the effect
// ended up as.
void toggle(CFx& fx) {
    if (fx.isActive())
        fx.deactivate();
    else
        fx.activateAndNotify(0);
}

Json::Value indexJson(SPIndex position) {
    Json::Value index(Json::objectValue);
    index["section"] = position.section;
    index["row"] = position.row;
    return index;
}

Json::Value activeEntry(SPIndex position, bool active) {
    Json::Value entry(Json::objectValue);
    entry["index"] = indexJson(position);
    entry["active"] = active;
    return entry;
}

// Floats go out widened, so they read back as the same float.
Json::Value valueJson(float value) { return Json::Value(static_cast<double>(value)); }

Json::Value parameterEntry(int32_t index, Json::Value value) {
    Json::Value entry(Json::objectValue);
    entry["index"] = index;
    entry["value"] = std::move(value);
    return entry;
}

// The controller number goes out just as the effect gives it, -1 included, whereas effectJson
// leaves its "midi_cc" key out in that case.
Json::Value midiEntry(const ICFxMidi& midi, int32_t parameter) {
    Json::Value entry(Json::objectValue);
    entry["control_number"] = midi.getCcForParameter(parameter);
    entry["automation_parameter"] = midi.findAutomationSlot(parameter);
    return entry;
}

// The row of the first splitter in the chain, -1 when none.
int32_t splitterRow(const Group& root) {
    for (int32_t i = 0; i < root.size(); ++i)
        if (const AudioProcessor* node = root.at(i); node && node->isSplitter())
            return i;
    return -1;
}

// True when a node inserted before the row would stand between the
// splitter at splitterRow and its mixer.
bool splitsDualPath(int32_t row, int32_t splitterAt) { return splitterAt >= 0 && row == splitterAt + 1; }

// The whole file as text, or why not.
bool readPresetDocument(const std::string& path, TiXmlDocument& document) {
    std::string text;
    if (!readFileToString(path, text)) {
        qzLog(__FILE__, __LINE__, "[ERROR] Cannot load the xml file from path: %s", path.c_str());
        return false;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // Both tests are needed: a file holding just a declaration or a comment parses without an
    // error but has no root element.
    if (document.Error() || !document.RootElement()) {
        qzLog(__FILE__, __LINE__, "[ERROR] The preset file %s is not a readable XML document (%s, line %d)",
              path.c_str(), document.ErrorDesc() ? document.ErrorDesc() : "no root element", document.ErrorRow());
        return false;
    }
    return true;
}

// A product data folder of an earlier layout: Presets is there, but no
// version.id in it names the current library. An unreadable version.id is
// taken as current, so a passing fault never moves the user's data.
bool presetsNeedBackup(const std::string& productFolder) {
    const std::string presets = appendPathComponent(productFolder, "Presets");
    if (!fileExists(presets))
        return false;
    const std::string versionFile = appendPathComponent(presets, "version.id");
    // A Presets folder without a version.id counts as an earlier layout, unlike one whose
    // version.id exists but can't be read.
    if (!fileExists(versionFile))
        return true;
    std::string text;
    if (!readFileToString(versionFile, text))
        return false;
    // The marker may stand anywhere in the file, so line ends or other text around it don't
    // matter.
    return text.find(VeskSigPathImpl::kPresetLibraryMarker) == std::string::npos;
}

void moveAsideOldProductFolder() {
    const std::string product = getProductDataFolder();
    if (!presetsNeedBackup(product))
        return;
    // RENAME_NOREPLACE makes the rename fail when the backup folder already exists, so an earlier
    // backup is not overwritten. The product folder then stays where it is and the constructor
    // carries on with it.
    const std::string backup = getBackupFolder();
    // One rename inside Documents: all or nothing, never a copy that could
    // stop half-way.
    if (::renameat2(AT_FDCWD, product.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) != 0) {
        qzLog(__FILE__, __LINE__, "Could not move %s to %s (%s): left in place", product.c_str(), backup.c_str(),
              std::strerror(errno));
        return;
    }
    qzLog(__FILE__, __LINE__, "Moved the earlier product data folder %s to %s", product.c_str(), backup.c_str());
}

// Copies the factory model only when the user has none, so an existing user file is kept. After
// moveAsideOldProductFolder has moved the folder away the file is missing, and a fresh copy is
// made.
void installFactoryAppModel() {
    const std::string user = getAppModelFilePath("0");
    if (fileExists(user))
        return;
    std::string text;
    if (!readFileToString(getFactoryAppModelFile("0"), text))
        return;
    // The folder may have just been renamed away, so it is created again. The error code form
    // doesn't throw, and a failure here shows up when the write below fails and is logged.
    std::error_code error;
    std::filesystem::create_directories(getProductDataFolder(), error);
    if (!replaceFileContents(user, text))
        qzLog(__FILE__, __LINE__, "Could not copy the factory app model to %s", user.c_str());
}

}  // namespace

// The order matters: installing the app model first would put it into the old product folder,
// which would then be moved to the backup with it. The sound flow model is made after both steps,
// when the folder is settled.
VeskSigPathImpl::VeskSigPathImpl() {
    moveAsideOldProductFolder();
    installFactoryAppModel();
    soundFlow_ = std::make_unique<VeskSoundFlowModel>();
    // The group gets a plain pointer while soundFlow_ stays the owner, which is why the destructor
    // takes the model out of the group before resetting it.
    insert(0, soundFlow_.get());
    // The group is the path's root node: it must be active to sound.
    activate();
}

VeskSigPathImpl::~VeskSigPathImpl() {
    {
        // The children are taken out under this group's lock, and the lock is let go before the
        // model is destroyed. Resetting soundFlow_ first would leave the group holding a pointer
        // to a dead node.
        ScopeLock hold(getLock());
        while (size() > 0)
            remove(size() - 1);
    }
    soundFlow_.reset();
}

// --- positions --------------------------------------------------------------------------

CFx* VeskSigPathImpl::findFx(SPIndex position) const {
    // Section 0 looks in the top-level chain, sections 1 and 2 in path section - 1 of a splitter.
    // An empty slot, or a node that isn't a CFx, gives null through the cast.
    const VeskSoundFlowModel& flow = *soundFlow_;
    if (position.section == 0)
        return dynamic_cast<CFx*>(flow.getProcessorAt(position.row));
    if (position.section != 1 && position.section != 2) {
        qzLog(__FILE__, __LINE__, "bad path index %d %d", position.section, position.row);
        return nullptr;
    }
    CFx* found = nullptr;
    bool answered = false;
    flow.forEachSplitter([&](int32_t, Splitter* splitter, bool& stop) {
        // The first splitter with enough paths answers: section 2 needs at least two, and then
        // reads at(1). Once one has answered the walk stops, even if the row is empty, so the "No
        // dual path" message is kept for a missing path and not for a missing effect.
        if (splitter->size() < position.section)
            return;
        answered = stop = true;
        if (const Group* branch = asGroup(splitter->at(position.section - 1)))
            found = dynamic_cast<CFx*>(branch->at(position.row));
    });
    if (!answered)
        qzLog(__FILE__, __LINE__, "No dual path");
    return found;
}

// Compares addresses. The null test keeps an empty slot from counting as selected when there is no
// current processor.
bool VeskSigPathImpl::isSelected(const AudioProcessor* node) const {
    return node && soundFlow_->getCurrentProcessor() == node;
}

// Call this before removing a node: the selection is a plain pointer, so it is cleared while the
// node still exists and observers can react to the change safely ahead of the removal. Nothing
// happens when the selection lies elsewhere.
void VeskSigPathImpl::releaseSelectionHeldBy(AudioProcessor* node) {
    const AudioProcessor* current = soundFlow_->getCurrentProcessor();
    if (!node || !current)
        return;
    bool held = current == node;
    // Removing a splitter also destroys its mixer and the nodes in its paths, so a selection on
    // one of those counts as held by the splitter too.
    if (auto* splitter = dynamic_cast<Splitter*>(node)) {
        held = held || current == splitter->getMixer();
        for (int32_t j = 0; j < splitter->size() && !held; ++j)
            if (const Group* branch = asGroup(splitter->at(j)))
                for (int32_t k = 0; k < branch->size() && !held; ++k)
                    held = branch->at(k) == current;
    }
    if (held)
        soundFlow_->setCurrentProcessor(nullptr, 1);
}

// --- JSON -------------------------------------------------------------------------------

Json::Value VeskSigPathImpl::nodeHead(const AudioProcessor& node, int32_t row, const std::string& descriptor) const {
    Json::Value head(Json::objectValue);
    head["descriptor"] = descriptor;
    head["index"] = row;
    head["active"] = node.isActive();
    head["selected"] = isSelected(&node);
    return head;
}

// The effect's name goes out as its descriptor. An effect without the MIDI interface gets no
// "midi_cc" keys, and one that is not a decorator gets type 0 for every parameter but the on/off
// one.
Json::Value VeskSigPathImpl::effectJson(CFx& fx, int32_t row) const {
    Json::Value node = nodeHead(fx, row, fx.getName());
    const auto* midi = dynamic_cast<const ICFxMidi*>(&fx);
    const auto* deco = dynamic_cast<const CFxMidiDeco*>(&fx);
    Json::Value parameters(Json::arrayValue);
    for (int32_t i = 0; i < fx.getNumParameters(); ++i) {
        Json::Value parameter = parameterEntry(i, valueJson(fx.getParameterValue(i)));
        if (const int32_t cc = midi ? midi->getCcForParameter(i) : -1; cc != -1)
            parameter["midi_cc"] = cc;
        // The on/off parameter is type 1 whatever the decorator says; others take the decorator's
        // mapping, and -1, meaning no mapping, goes out as 0.
        const int32_t type = i == kOnOff ? 1 : deco ? deco->mapParameterIndex(i) : -1;
        parameter["type"] = type == -1 ? 0 : type;
        parameters.append(parameter);
    }
    node["Parameters"] = parameters;
    return node;
}

Json::Value VeskSigPathImpl::mixerJson(CFx& mixer, int32_t row) const {
    Json::Value node = nodeHead(mixer, row, "Mixer");
    Json::Value parameters(Json::arrayValue);
    for (int32_t i = 0; i < Mixer::kParameterCount; ++i) {
        const float value = mixer.getParameterValue(i);
        // The link parameter goes out as an integer switch and the others as numbers: a value of
        // 0.7 becomes 1, while exactly 0.5 becomes 0.
        parameters.append(parameterEntry(i, i == Mixer::kLink ? Json::Value(value > 0.5f ? 1 : 0) : valueJson(value)));
    }
    node["Parameters"] = parameters;
    return node;
}

Json::Value VeskSigPathImpl::splitterJson(Splitter& splitter, int32_t row) const {
    Json::Value node = nodeHead(splitter, row, "Splitter");
    node["linked"] = splitter.isGainLinked();
    Json::Value parameters(Json::arrayValue);
    for (int32_t i = 0; i < Splitter::kParameterCount; ++i)
        parameters.append(parameterEntry(i, valueJson(splitter.getParameterValue(i))));
    node["Parameters"] = parameters;
    Json::Value paths(Json::arrayValue);
    // The index written is the path's own position in the splitter, so a child that isn't a group
    // leaves a gap and does not shift the ones after it. The same holds for effect rows inside a
    // path, which keeps each index usable as an SPIndex row.
    for (int32_t j = 0; j < splitter.size(); ++j) {
        const Group* branch = asGroup(splitter.at(j));
        if (!branch)
            continue;
        Json::Value path(Json::objectValue);
        path["index"] = j;
        path["enabled"] = splitter.isPathEnabled(j);
        path["pan"] = valueJson(splitter.getPan(j));
        path["gain"] = valueJson(splitter.getGain(j));
        Json::Value effects(Json::arrayValue);
        for (int32_t k = 0; k < branch->size(); ++k)
            if (auto* fx = dynamic_cast<CFx*>(branch->at(k)))
                effects.append(effectJson(*fx, k));
        path["Fxs"] = effects;
        paths.append(path);
    }
    node["SigPaths"] = paths;
    return node;
}

// A node that is neither a splitter nor a CFx gives a null value, which getPresetJson leaves out
// and getFxJson hands back unwrapped.
Json::Value VeskSigPathImpl::nodeJson(AudioProcessor* node, int32_t row) const {
    if (auto* splitter = dynamic_cast<Splitter*>(node))
        return splitterJson(*splitter, row);
    auto* fx = dynamic_cast<CFx*>(node);
    if (!fx)
        return Json::Value();
    return fx->isMixer() ? mixerJson(*fx, row) : effectJson(*fx, row);
}

// Lists the top-level slots in row order. Effects in the dual path appear nested inside the
// splitter's entry, while the mixer has an entry of its own.
Json::Value VeskSigPathImpl::getPresetJson() {
    Json::Value effects(Json::arrayValue);
    for (int32_t i = 0; i < soundFlow_->getSlotCount(); ++i)
        if (Json::Value node = nodeJson(soundFlow_->getProcessorAt(i), i); !node.isNull())
            effects.append(node);
    Json::Value preset(Json::objectValue);
    preset["iKorroPreset"]["Fxs"] = effects;
    return preset;
}

// A top-level position goes through nodeJson, so asking for the splitter returns its paths as
// well. When there is no node the result is a null value without the "Fx" wrapper, which callers
// can test for.
Json::Value VeskSigPathImpl::getFxJson(SPIndex position) {
    Json::Value node;
    if (position.section == 0)
        node = nodeJson(soundFlow_->getProcessorAt(position.row), position.row);
    else if (CFx* fx = findFx(position))
        node = effectJson(*fx, position.row);
    if (node.isNull())
        return node;
    Json::Value wrapped(Json::objectValue);
    wrapped["Fx"] = node;
    return wrapped;
}

Json::Value VeskSigPathImpl::getFxActiveStates() {
    Json::Value states(Json::arrayValue);
    soundFlow_->forEachSlot([&](SPIndex position, int32_t row, Group* group, bool&) {
        const AudioProcessor* node = group->at(row);
        // At the top level each node is reported, the splitter included; inside a path only
        // effects are.
        if (node && (position.section == 0 || dynamic_cast<const CFx*>(node)))
            states.append(activeEntry(position, node->isActive()));
    });
    return states;
}

Json::Value VeskSigPathImpl::getFxMidiJson(SPIndex position) {
    Json::Value midiJson(Json::objectValue);
    CFx* fx = findFx(position);
    const auto* midi = dynamic_cast<const ICFxMidi*>(fx);
    // An empty slot and an effect without MIDI support both end here with an empty object, so the
    // keys "power" and "parameters" are absent, not empty.
    if (!midi)
        return midiJson;
    Json::Value parameters(Json::arrayValue);
    for (int32_t i = 0; i < midi->getNumMidiParameters(); ++i)
        parameters.append(midiEntry(*midi, i));
    if (!fx->isSplitter() && !fx->isMixer())
        midiJson["power"] = midiEntry(*midi, kOnOff);
    midiJson["parameters"] = parameters;
    return midiJson;
}

// --- one effect -----------------------------------------------------------------------------

bool VeskSigPathImpl::setFxMidiControl(SPIndex position, int32_t parameter, int32_t controller) {
    // Casting a null effect gives null, so an empty slot and an effect without MIDI support both
    // return false before the lock is taken.
    auto* midi = dynamic_cast<ICFxMidi*>(findFx(position));
    if (!midi)
        return false;
    // The MIDI handling walks the controller maps from its own thread, under
    // the top-level chain's lock: a map changes only under it too.
    ScopeLock hold(soundFlow_->getCFxs()->getLock());
    // The controller comes first here, the reverse of this method's own parameter order; both are
    // plain integers, so swapping them would still compile.
    midi->setCcMapping(controller, parameter);
    return true;
}

// Looks the effect up and logs the caller's complaint when there is none. The complaint is passed
// as an argument and not as the format, so a percent sign in it would print as it is.
CFx* VeskSigPathImpl::findFxOrSay(SPIndex position, const char* complaint) const {
    CFx* fx = findFx(position);
    if (!fx)
        qzLog(__FILE__, __LINE__, "%s", complaint);
    return fx;
}

// The result says whether an effect was found, not whether its state changed: activating one that
// is already active also returns true.
bool VeskSigPathImpl::activateFx(SPIndex position) {
    CFx* fx = findFxOrSay(position, "Not able to activate fx");
    if (fx)
        fx->activateAndNotify(0);
    return fx != nullptr;
}

bool VeskSigPathImpl::deactivateFx(SPIndex position) {
    CFx* fx = findFxOrSay(position, "Not able to activate fx");
    if (fx)
        fx->deactivate();
    return fx != nullptr;
}

bool VeskSigPathImpl::isFxActive(SPIndex position) {
    const CFx* fx = findFxOrSay(position, "Not able to check if fx is active");
    return fx && fx->isActive();
}

bool VeskSigPathImpl::selectFx(SPIndex position) {
    CFx* fx = findFxOrSay(position, "Not able to found selected fx");
    if (fx)
        soundFlow_->setCurrentProcessor(fx, 1);
    return fx != nullptr;
}

void VeskSigPathImpl::setFxParameter(SPIndex position, int32_t index, float value) {
    if (CFx* fx = findFx(position))
        fx->setParameterLocked(index, value);
}

float VeskSigPathImpl::getFxParameter(SPIndex position, int32_t index) {
    CFx* fx = findFx(position);
    if (!fx)
        return 0.0f;
    // The read-out goes into a buffer of the size the effect reports, never
    // straight into one float.
    const int32_t size = fx->getMeterKind(index);
    // A read-out shorter than one float gives 0, which also keeps the memcpy below inside the
    // buffer. A longer one is read in full but only its first float is returned: of 8 bytes, the
    // first 4.
    if (size < static_cast<int32_t>(sizeof(float)))
        return 0.0f;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (!fx->getMeterValue(index, data.data(), size))
        return 0.0f;
    float first = 0.0f;
    // Copying the bytes avoids reading a float through a byte pointer, which alignment and
    // aliasing rules don't allow in general.
    std::memcpy(&first, data.data(), sizeof first);
    return first;
}

std::string VeskSigPathImpl::getFxParameterText(SPIndex position, int32_t index) {
    CFx* fx = findFx(position);
    return fx ? DSPLib::wideToUtf8(fx->getParameterText(index)) : std::string();
}

// --- the dual path --------------------------------------------------------------------------

void VeskSigPathImpl::setDualPathParameter(int32_t kind, float value, int32_t& automationId) {
    static constexpr const char* kTexts[Mixer::kParameterCount] = {
        "Set Ch1 gain", "Set Ch1 pan", "Set Ch1 delay", "Set Ch2 gain", "Set Ch2 pan", "Set Ch2 delay", "toggle link"};
    // Set before the first return, so the caller gets -1 and not a stale id whenever the kind is
    // out of range or there is no mixer. The range check also guards the index into kTexts.
    automationId = -1;
    if (kind < 0 || kind >= Mixer::kParameterCount)
        return;
    Mixer* mixer = nullptr;
    for (int32_t i = 0; i < soundFlow_->getSlotCount() && !mixer; ++i)
        mixer = dynamic_cast<Mixer*>(soundFlow_->getProcessorAt(i));
    if (!mixer)
        return;
    qzLog(__FILE__, __LINE__, "%s", kTexts[kind]);
    mixer->setParameterLocked(kind, value);
    automationId = mixer->findAutomationSlot(kind);
}

void VeskSigPathImpl::setSplitterParameter(int32_t index, float value, int32_t& automationId) {
    automationId = -1;
    if (index < 0 || index >= Splitter::kParameterCount)
        return;
    Splitter* splitter = nullptr;
    // Stops at the first splitter; with none, the pointer stays null and automationId keeps its
    // -1.
    soundFlow_->forEachSplitter([&](int32_t, Splitter* first, bool& stop) {
        splitter = first;
        stop = true;
    });
    if (!splitter)
        return;
    splitter->setParameterLocked(index, value);
    automationId = splitter->findAutomationSlot(index);
}

void VeskSigPathImpl::setDualPathRouting(int32_t kind) {
    soundFlow_->forEachSplitter([kind](int32_t, Splitter* splitter, bool&) {
        // Kind 1 leaves path 0 on alone, kind 2 path 1 alone, and any other value turns all paths
        // on. The wanted path is enabled before the other is disabled, so the two are not both off
        // in between. With a single path kind 2 changes nothing, since it would otherwise silence
        // that path.
        const bool both = splitter->size() >= 2;
        if (kind == 1) {
            splitter->setPathEnabled(0, true);
            if (both)
                splitter->setPathEnabled(1, false);
        } else if (kind == 2) {
            if (both) {
                splitter->setPathEnabled(1, true);
                splitter->setPathEnabled(0, false);
            }
        } else {
            for (int32_t j = 0; j < splitter->size(); ++j)
                splitter->setPathEnabled(j, true);
        }
    });
}

void VeskSigPathImpl::toggleDualPath() {
    if (splitterRow(*soundFlow_->getCFxs()) >= 0)
        turnDualPathOff();
    else
        turnDualPathOn();
}

void VeskSigPathImpl::turnDualPathOn() {
    VeskSoundFlowModel& flow = *soundFlow_;
    CFxs& root = *flow.getCFxs();
    // Only the top-level chain is searched and the first amp found is the one doubled; the
    // position is kept because the splitter goes in right behind it.
    int32_t ampRow = -1;
    for (int32_t i = 0; i < root.size() && ampRow < 0; ++i)
        if (isAmpNode(root.at(i)))
            ampRow = i;
    if (ampRow < 0) {
        qzLog(__FILE__, __LINE__, "No amp in the signal path: no dual path");
        return;
    }
    // The amp's name is used as the descriptor id for the second amp, so the two must agree; if no
    // descriptor matches, makeNode returns null and the path stays unchanged. None of the first
    // amp's parameter values are copied here.
    auto* amp = dynamic_cast<CFx*>(root.at(ampRow));
    // Everything is made first, outside the chain's lock: the splitter with
    // a second amp of the same kind in path 1.
    std::unique_ptr<CFxMidiDeco> second = makeNode(amp->getName());
    if (!second)
        return;
    second->activateAndNotify(0);
    // Path 1 takes over the second amp only if the insert succeeds; otherwise the unique_ptr still
    // owns it and destroys it on return.
    auto splitter = std::make_unique<Splitter>();
    if (Group* path1 = asGroup(splitter->at(1)); path1 && path1->insert(0, second.get()))
        second.release();
    splitter->activateAndNotify(0);

    ScopeLock hold(root.getLock());
    // On a refusal the splitter is still owned here. Locals go in reverse order, so the lock is
    // released before the splitter and its paths are destroyed.
    if (!flow.insertSplitterAt(ampRow + 1, splitter.get()))
        return;
    // With [A, amp, B] the amp is at row 1, so the splitter lands at row 2 and its mixer at row 3.
    // Taking the amp out gives [A, splitter, mixer, B], and the amp then becomes row 0 of section
    // 1, opposite the second amp in section 2.
    splitter.release();
    // The amp itself moves whole into path 0.
    flow.removeSlotAt({0, ampRow}, true);
    flow.insertSlotAt({1, 0}, amp);
}

void VeskSigPathImpl::turnDualPathOff() {
    VeskSoundFlowModel& flow = *soundFlow_;
    CFxs& root = *flow.getCFxs();
    const int32_t row = splitterRow(root);
    auto* splitter = dynamic_cast<Splitter*>(root.at(row));
    if (!splitter) {
        qzLog(__FILE__, __LINE__, "Error, no dual path found, not able to turn off");
        return;
    }
    Group* branch0 = asGroup(splitter->at(0));
    if (!branch0) {
        qzLog(__FILE__, __LINE__, "Error, no sigpath in splitter");
        return;
    }
    // Path 0's effects stay: whatever else is selected goes with the dual
    // path. The observers hear it before the change, outside the lock.
    const AudioProcessor* current = flow.getCurrentProcessor();
    bool keepsSelection = false;
    for (int32_t k = 0; k < branch0->size(); ++k)
        keepsSelection = keepsSelection || branch0->at(k) == current;
    if (!keepsSelection)
        releaseSelectionHeldBy(splitter);
    ScopeLock hold(root.getLock());
    // Last first, each inserted at the splitter's row, so their order stays.
    const int32_t n = branch0->size();
    // Each insert pushes the splitter one row on. With the splitter at row 2 and three effects, k
    // = 2, 1, 0 all go in at row 2, ending as rows 2, 3, 4 in their old order with the splitter at
    // row 5. That is why the last step removes row + n, using the count taken before the loop
    // emptied the path.
    for (int32_t k = n - 1; k >= 0; --k) {
        AudioProcessor* node = branch0->at(k);
        flow.removeSlotAt({1, k}, true);
        flow.insertSlotAt({0, row}, node);
    }
    // Path 1's effects are destroyed, not moved: keepNode is false here, while it was true for
    // path 0.
    if (const Group* branch1 = asGroup(splitter->at(1)))
        while (branch1->size() > 0)
            flow.removeSlotAt({2, branch1->size() - 1}, false);
    flow.removeSplitterAt(row + n);
}

// Toggles at most one amp, the first met along the chain, and returns its position and new state,
// or an empty array when there is none. If a splitter at row 1 has an amp in path 0 and another
// amp stands at row 4, the one in the path is toggled. Later splitters are passed over.
Json::Value VeskSigPathImpl::toggleAmp1() {
    Json::Value switched(Json::arrayValue);
    const VeskSoundFlowModel& flow = *soundFlow_;
    bool splitterSeen = false;
    for (int32_t i = 0; i < flow.getSlotCount(); ++i) {
        AudioProcessor* node = flow.getProcessorAt(i);
        if (isAmpNode(node)) {
            auto* fx = dynamic_cast<CFx*>(node);
            toggle(*fx);
            switched.append(activeEntry({0, i}, fx->isActive()));
            return switched;
        }
        auto* splitter = dynamic_cast<Splitter*>(node);
        if (!splitter || splitterSeen)
            continue;
        // The first splitter's path 0 before any amp further along.
        splitterSeen = true;
        const Group* branch0 = asGroup(splitter->at(0));
        for (int32_t k = 0; branch0 && k < branch0->size(); ++k)
            if (isAmpNode(branch0->at(k))) {
                auto* fx = dynamic_cast<CFx*>(branch0->at(k));
                toggle(*fx);
                switched.append(activeEntry({1, k}, fx->isActive()));
                return switched;
            }
    }
    return switched;
}

bool VeskSigPathImpl::toggleAmp2(Json::Value& switched) {
    // An array passed in is added to, so toggleAmp1's result can be extended with this one;
    // anything else is replaced by an empty array first.
    if (!switched.isArray())
        switched = Json::Value(Json::arrayValue);
    bool toggled = false;
    soundFlow_->forEachSplitter([&](int32_t, Splitter* splitter, bool& stop) {
        // Set before the search, so only the first splitter is looked at even when its path 1
        // holds no amp.
        stop = true;
        const Group* branch1 = splitter->size() >= 2 ? asGroup(splitter->at(1)) : nullptr;
        for (int32_t k = 0; branch1 && k < branch1->size() && !toggled; ++k)
            if (isAmpNode(branch1->at(k))) {
                auto* fx = dynamic_cast<CFx*>(branch1->at(k));
                toggle(*fx);
                switched.append(activeEntry({2, k}, fx->isActive()));
                toggled = true;
            }
    });
    return toggled;
}

Json::Value VeskSigPathImpl::toggleFxByName(const std::string& name) {
    Json::Value switched(Json::arrayValue);
    soundFlow_->forEachSlot([&](SPIndex position, int32_t row, Group* group, bool&) {
        AudioProcessor* node = group->at(row);
        auto* fx = dynamic_cast<CFx*>(node);
        // Dual path nodes don't take part, and an amp is toggled by name only at the top level;
        // inside the paths toggleAmp1 and toggleAmp2 handle it. Each remaining match flips on its
        // own, so with one copy on and one off the two change over and both are reported.
        if (!fx || isDualPathNode(node) || (position.section != 0 && isAmpNode(node)) || descriptorIdOf(*fx) != name)
            return;
        toggle(*fx);
        switched.append(activeEntry(position, fx->isActive()));
    });
    return switched;
}

// --- editing --------------------------------------------------------------------------------

bool VeskSigPathImpl::moveFx(SPIndex from, SPIndex to) { return soundFlow_->moveSlot(from, to); }

bool VeskSigPathImpl::insertFxAt(SPIndex from, SPIndex to) {
    VeskSoundFlowModel& flow = *soundFlow_;
    Group* source = from.isValid() ? flow.findGroupAt(from.section) : nullptr;
    Group* target = to.isValid() ? flow.findGroupAt(to.section) : nullptr;
    AudioProcessor* node = source ? source->at(from.row) : nullptr;
    if (!node || !target)
        return false;
    if (isDualPathNode(node)) {
        qzLog(__FILE__, __LINE__, "The dual path moves only as a whole");
        return false;
    }
    // The target as it will be once the node is out.
    const int32_t rows = target->size() - (target == source ? 1 : 0);
    int32_t splitterAt = target == flow.getCFxs() ? splitterRow(*target) : -1;
    // Taking out a node ahead of the splitter moves the splitter one row back. With the splitter
    // at row 2 and from.row 0 it will stand at 1, so to.row 2 is refused as falling between it and
    // its mixer.
    if (source == target && splitterAt > from.row)
        --splitterAt;
    if (to.row > rows || splitsDualPath(to.row, splitterAt))
        return false;

    // All checks come before this point, so a refusal leaves the chain untouched. The lock spans
    // both changes, so no block runs with the node missing.
    ScopeLock hold(flow.getCFxs()->getLock());
    flow.removeSlotAt(from, true);
    if (flow.insertSlotAt(to, node))
        return true;
    // Once removed with keepNode the node has no owner, so a failed insert puts it back at its old
    // row instead of losing it.
    flow.insertSlotAt(from, node);
    return false;
}

bool VeskSigPathImpl::removeFxAt(SPIndex position) {
    VeskSoundFlowModel& flow = *soundFlow_;
    Group* group = position.isValid() ? flow.findGroupAt(position.section) : nullptr;
    AudioProcessor* node = group ? group->at(position.row) : nullptr;
    if (!node)
        return false;
    if (node->isMixer()) {
        qzLog(__FILE__, __LINE__, "The mixer goes only with its splitter");
        return false;
    }
    // Done while the node still exists, since both removals below destroy it; for a splitter this
    // covers the mixer and the path effects as well.
    releaseSelectionHeldBy(node);
    if (node->isSplitter() || isDualPathNode(node))
        return flow.removeSplitterAt(position.row);
    return flow.removeSlotAt(position, false);
}

// Returns an unplaced node owned by the caller, or null with the reason logged. Standard
// exceptions thrown while making the effect are caught here, so callers only need to test for
// null.
std::unique_ptr<CFxMidiDeco> VeskSigPathImpl::makeNode(const std::string& id) const {
    IFxDescriptor* descriptor = soundFlow_->getDescriptorManager().getDescriptor(id);
    if (!descriptor) {
        qzLog(__FILE__, __LINE__, "Not able to place fx %s: no such effect", id.c_str());
        return nullptr;
    }
    try {
        std::shared_ptr<CFx> made = acquireCFx(getCFxFactory(), descriptor);
        if (!made) {
            qzLog(__FILE__, __LINE__, "Not able to place fx %s: nothing made", id.c_str());
            return nullptr;
        }
        auto node = std::make_unique<CFxMidiDeco>(std::move(made));
        // Each node gets a fresh unique text, so two nodes of the same effect can be told apart.
        node->setText(makeUuidString());
        return node;
    } catch (const std::exception& error) {
        qzLog(__FILE__, __LINE__, "Not able to place fx %s: %s", id.c_str(), error.what());
        return nullptr;
    }
}

bool VeskSigPathImpl::placeFx(SPIndex position, const std::string& id, const std::string& /*ampId*/,
                              const std::string& /*pedalId*/, bool replace) {
    if (id == kZorvAmp || id == kZorvDistortion) {
        qzLog(__FILE__, __LINE__, "Not able to place fx %s: designed amps and pedals are not available", id.c_str());
        return false;
    }
    VeskSoundFlowModel& flow = *soundFlow_;
    Group* group = position.isValid() ? flow.findGroupAt(position.section) : nullptr;
    AudioProcessor* old = replace && group ? group->at(position.row) : nullptr;
    // Replacing needs an existing node that is not part of the dual path. Inserting allows any row
    // up to the size, which appends, except between the splitter and its mixer: with the splitter
    // at row 2, rows 2 and 4 are fine and 3 is refused.
    const bool placeable = group && (replace ? old && !isDualPathNode(old)
                                             : position.row <= group->size() &&
                                                   !(group == flow.getCFxs() &&
                                                     splitsDualPath(position.row, splitterRow(*group))));
    if (!placeable) {
        qzLog(__FILE__, __LINE__, "Not able to place fx %s at %d %d", id.c_str(), position.section, position.row);
        return false;
    }
    std::unique_ptr<CFxMidiDeco> node = makeNode(id);
    if (!node)
        return false;
    // A replacement takes over the old node's on or off state, and an inserted effect starts on.
    // The test on replace must come first, because old is null when inserting.
    if (!replace || old->isActive())
        node->activateAndNotify(0);
    else
        node->deactivate();

    // Kept as a plain pointer because the unique_ptr gives up the node once it is inserted, and
    // the selection step still needs its address.
    CFxMidiDeco* placed = node.get();
    // Must be read before the swap, as the old node is destroyed by the removal below.
    const bool takesSelection = replace && isSelected(old);
    {
        ScopeLock hold(flow.getCFxs()->getLock());
        // The new node goes in before the old one comes out, so a failed insert leaves the old
        // effect in its slot, and the unique_ptr destroys the unplaced node after the lock is let
        // go.
        if (!flow.insertSlotAt(position, placed))
            return false;
        node.release();
        // The old node, now one row on, goes for good.
        if (replace)
            flow.removeSlotAt({position.section, position.row + 1}, false);
    }
    // The new node takes the old one's selection (the removal forgot it).
    if (takesSelection)
        flow.setCurrentProcessor(placed, 1);
    return true;
}

// --- preset files -----------------------------------------------------------------------------

bool VeskSigPathImpl::loadPresetFile(const std::string& path) {
    if (!presetHelpers_) {
        qzLog(__FILE__, __LINE__, "[ERROR] No preset reader: not able to load %s", path.c_str());
        return false;
    }
    // A file that cannot be read or parsed is refused before anything is
    // handed on, so the running path stays as it is.
    TiXmlDocument document;
    if (!readPresetDocument(path, document))
        return false;
    std::unique_ptr<IPresetFileHelper> helper = presetHelpers_();
    if (!helper) {
        qzLog(__FILE__, __LINE__, "[ERROR] No preset reader: not able to load %s", path.c_str());
        return false;
    }
    // The helper needs the descriptors and the target path before it loads, so both are set first;
    // savePresetFile does the same before writing.
    helper->setDescriptorManager(&soundFlow_->getDescriptorManager());
    helper->setSoundFlow(soundFlow_.get());
    if (!helper->loadFromFile(path)) {
        qzLog(__FILE__, __LINE__, "[ERROR] Not able to load the preset file %s", path.c_str());
        return false;
    }
    return true;
}

bool VeskSigPathImpl::savePresetFile(const std::string& path, const std::string& name, const std::string& version) {
    // A missing factory and a factory that returns nothing both end in the same null test.
    std::unique_ptr<IPresetFileHelper> helper = presetHelpers_ ? presetHelpers_() : nullptr;
    if (!helper) {
        qzLog(__FILE__, __LINE__, "[ERROR] No preset writer: not able to save %s", path.c_str());
        return false;
    }
    helper->setDescriptorManager(&soundFlow_->getDescriptorManager());
    helper->setSoundFlow(soundFlow_.get());
    std::unique_ptr<TiXmlElement> effects = helper->writePresetXml();
    if (!effects) {
        qzLog(__FILE__, __LINE__, "[ERROR] Nothing to save to path: %s", path.c_str());
        return false;
    }
    TiXmlDocument document;
    // TinyXML's LinkEndChild takes ownership of the node it is given, so these plain pointers are
    // freed with the document; that is also why effects is released when linked.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("iKorroPreset");
    root->SetAttribute("name", name);
    root->SetAttribute("description", "");
    root->SetAttribute("category", "");
    root->SetAttribute("version", version);
    root->LinkEndChild(effects.release());
    document.LinkEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The file is touched only after the whole document has been printed into memory, so a failure
    // to build the preset leaves an existing file as it was.
    if (!replaceFileContents(path, printer.Str())) {
        qzLog(__FILE__, __LINE__, "[ERROR] Cannot save the xml file to path: %s", path.c_str());
        return false;
    }
    return true;
}

// --- automation -------------------------------------------------------------------------------

void VeskSigPathImpl::applyMidiControlChange(int32_t cc, int32_t value, const AutomationCallback& callback) {
    soundFlow_->applyMidiControlChange(cc, value, callback);
}

std::string VeskSigPathImpl::getAutomationParameterName(int32_t id) {
    return soundFlow_->getAutomationParameterName(id);
}

int32_t VeskSigPathImpl::findAutomationId(SPIndex position, int32_t parameter) {
    // The model takes section and row separately, so the position is split here.
    return soundFlow_->findAutomationId(position.section, position.row, parameter);
}

float VeskSigPathImpl::getAutomationValue(int32_t id) { return soundFlow_->getAutomationValue(id); }

void VeskSigPathImpl::setAutomationValue(int32_t id, float value, const AutomationCallback& callback,
                                         bool& handled) {
    soundFlow_->setAutomationValue(id, value, callback, handled);
}

bool VeskSigPathImpl::assignAutomationId(SPIndex position, int32_t parameter, int32_t id) {
    // The model wants the automation id first, while this method takes it last; all of these
    // arguments are integers, so a wrong order would go unnoticed by the compiler.
    return soundFlow_->assignAutomationId(id, position.section, position.row, parameter);
}

void VeskSigPathImpl::removeAutomationId(int32_t id) { soundFlow_->removeAutomationId(id); }

bool VeskSigPathImpl::hasAutomationId(int32_t id) { return soundFlow_->hasAutomationId(id); }

}  // namespace qz::zorv
