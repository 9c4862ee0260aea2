/*
 * Holds one amp or pedal pack as a signal path and a control panel, loads it from a pack folder,
 * writes it back and draws its pictures. What differs between the kinds comes from traits_.
 * Loading checks the version, sets id, name, icon and marker state, then feeds the data file to
 * the signal path and the template file to the panel. Later calls find the pack on disk again
 * through the current ampId, so that member must be right before markers, background, renaming or
 * deletion are used. Knob calls go from a panel element to the blocks it names, and both writers
 * gather their files and commit them at the end.
 */
#include "import/zorv_integration/SigPath/PackModel.h"

#include <juce_core/juce_core.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "import/QzModel/QzCollection.h"
#include "import/QzModel/QzJson.h"
#include "import/QzModel/ScopeLogger.h"
#include "import/zorv_integration/SigPath/Base64.h"
#include "import/zorv_integration/SigPath/BlockModel.h"
#include "import/zorv_integration/SigPath/DistPanelModel.h"
#include "import/zorv_integration/SigPath/PackFolders.h"
#include "import/zorv_integration/SigPath/PanelModel.h"
#include "import/zorv_integration/SigPath/PictureComposer.h"
#include "import/zorv_integration/SigPath/SigPathModel.h"
#include "platform/http/HttpTransfer.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace fs = std::filesystem;

namespace qz::model {

namespace {

// Names the model's member and also, through blockItems, the section of the stored data file. With
// another text here the blocks of existing packs would not be found.
const char kSigPath[] = "sigPath";
const char kControlPanel[] = "controlPanel";
const char kAmpId[] = "ampId";
const char kAmpName[] = "ampName";
const char kIsCustomOrDownloaded[] = "isCustomOrDownloaded";
const char kImpulseLoaderId[] = "zorv.IRLoader";
const char kCabinetId[] = "zorv.cab";

// A background picture of a pack is a few hundred kilobytes; this bounds a
// server that sends without end.
constexpr std::size_t kBackgroundByteCap = std::size_t{32} << 20;

std::atomic<int64_t> connectTimeoutMs{DownloadTimeouts{}.connect.count()};
std::atomic<int64_t> totalTimeoutMs{DownloadTimeouts{}.total.count()};

// A version text as strtof reads it in the C locale, whatever the process
// locale: "1.10" is 1.1, and a text that does not begin with a number is 0.
// Both sides of the comparison go through here, so "1.4" never refuses
// itself.
float versionNumber(const std::string& text) {
    // Made on the first call and kept for the life of the process; the static initialisation is
    // thread-safe, so concurrent loads share one locale object.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtof_l(text.c_str(), nullptr, cLocale);
}

// A "paramID" as strtol reads it ("3x" is 3, "abc" 0), kept within the
// 32-bit range so that a huge one stays out of range for the block.
int32_t parameterNumber(const std::string& text) {
    // The clamp comes before the narrowing cast: where long has 64 bits, "4294967296" becomes
    // 2147483647, while a bare cast would turn it into 0, the number of a real first parameter.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The reference points into the given value, which must outlive it. Callers have to test isArray,
// since a section on the way may be missing or of another type.
const Json::Value& blockItems(const Json::Value& json) {
    return ::zorv::json::member(::zorv::json::member(::zorv::json::member(json, kSigPath), "blocks"), "items");
}

// Blocks are never loaded selected: the selection is the page's, per
// session. "selected" is kept as the text the block model reads, not a bool.
void markBlocksUnselected(Json::Value& data) {
    // Tested through the read-only lookup first, because operator[] below would add missing
    // sections to the data, or throw where a section is not an object.
    if (!blockItems(data).isArray())
        return;
    for (Json::Value& item : data[kSigPath]["blocks"]["items"])
        if (item.isObject())
            item["selected"] = "false";
}

bool isWebAddress(std::string_view url) {
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return startsWith("http://") || startsWith("https://");
}

// One GET of the page's background address into a file beside the target.
// Only http and https are fetched, on redirects too; an HTTP error status, a
// time-out or a broken connection is a failure, and a failed fetch leaves no
// file. The reason, or "" when the file holds the whole picture.
std::string fetchBackground(const std::string& url, const std::string& file) {
    if (!isWebAddress(url))
        return "only http and https addresses are fetched";
    // Read once per fetch: a change made during a transfer counts from the next one on.
    const DownloadTimeouts timeouts = backgroundDownloadTimeouts();
    ::zorv::net::Request request;
    request.address = url;
    request.timeout = timeouts.total;
    request.connectTimeout = timeouts.connect;
    request.bodyCap = kBackgroundByteCap;
    ::zorv::net::Transfer transfer;
    const ::zorv::net::Result result = transfer.getToFile(request, file);
    if (result)
        return "";
    ::unlink(file.c_str());
    // An empty text means success to the caller, so a failure that brings no reason of its own
    // must be given one.
    return result.error.empty() ? std::string("the transfer failed") : result.error;
}

// A folder path compared as a path: "." and ".." folded, no trailing "/".
fs::path normalFolder(const std::string& folder) {
    // Works on the text alone: the disk is not consulted and symbolic links are not followed.
    // "/a/b/../c/" first becomes "/a/c/", whose file name is empty, and the step below makes it
    // "/a/c".
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename() && path.has_parent_path())
        path = path.parent_path();
    return path;
}

}  // namespace

// The two values are stored separately, so a fetch that starts between the stores can see the new
// connect time together with the old total time.
void setBackgroundDownloadTimeouts(DownloadTimeouts timeouts) noexcept {
    connectTimeoutMs.store(timeouts.connect.count(), std::memory_order_relaxed);
    totalTimeoutMs.store(timeouts.total.count(), std::memory_order_relaxed);
}

DownloadTimeouts backgroundDownloadTimeouts() noexcept {
    return {std::chrono::milliseconds(connectTimeoutMs.load(std::memory_order_relaxed)),
            std::chrono::milliseconds(totalTimeoutMs.load(std::memory_order_relaxed))};
}

std::unique_ptr<SigPathModel> createSigPathModel() { return makeModel<SigPathModel>(); }
QzVariantPtr makeSigPathModelVariant() { return makeModelVariant(createSigPathModel()); }

// --- the model ------------------------------------------------------------------------------

QzValueMap PackModel::defaults() const {
    QzValueMap members;
    members[kSigPath] = makeSigPathModelVariant();
    members[kControlPanel] = traits_.makePanel();
    return members;
}

PackModel::~PackModel() = default;

// Ends the mode in which fromJson only keeps the JSON, so the next fromJson builds the signal path
// again.
void PackModel::reset() {
    QzModel::reset();
    _jsonOnly = false;
}

void PackModel::fromJson(const Json::Value& json) {
    // The whole object is kept, also the members that are not loaded, because getBlockJson and
    // hasBlockWithId answer from it. With _jsonOnly set they see the new data while the signal
    // path stays as it was.
    _lastJson = json;
    if (!_jsonOnly)
        fromJsonKeys({kSigPath}, json);
}

Json::Value PackModel::toJson() {
    // The panel itself is not part of this object; panelJson supplies it for the template file.
    // Where the panel style is written, it is "" without a panel, so the member is present either
    // way.
    Json::Value json = toJsonKeys({kSigPath});
    if (traits_.writesPanelStyle) {
        QzModel* controls = panel();
        json["panelStyle"] = controls != nullptr ? controls->getString("panelStyle") : std::string();
    }
    return json;
}

std::string PackModel::getGlobalPresetsFolder() { return traits_.globalPresetsFolder(); }
std::string PackModel::readPackVersion(const std::string& folder) { return traits_.readPackVersion(folder); }
std::string PackModel::readPackId(const std::string& folder) { return traits_.readPackId(folder); }
std::string PackModel::readPackDisplayName(const std::string& folder) { return traits_.readPackDisplayName(folder); }
std::string PackModel::findPackPath(const std::string& id) { return traits_.findPackPath(id); }

// Null when the member holds no model, so each caller tests the result before use.
QzModel* PackModel::panel() { return variantToModel(get(kControlPanel)); }

SigPathModel* PackModel::getSigPath() { return dynamic_cast<SigPathModel*>(variantToModel(get(kSigPath))); }

Json::Value PackModel::panelJson() {
    QzModel* controls = panel();
    // An empty object instead of null, so the template file written from it is still a JSON
    // object.
    return controls != nullptr ? controls->toJson() : Json::Value(Json::objectValue);
}

// Looked up anew on every call from ampId. The result is the folder findPackPath answers for that
// id, which need not be the one the model was loaded from.
std::string PackModel::packFolder() { return findPackPath(getString(kAmpId)); }

// --- loading --------------------------------------------------------------------------------

PackModel& PackModel::loadWithPack(const std::string& folder) {
    QZ_SCOPE_LOG(traits_.loadScope);
    // Both versions are compared before any member is set, so a pack refused for its version
    // leaves the loaded one untouched.
    const float packVersion = versionNumber(readPackVersion(folder));
    const float appVersion = versionNumber(traits_.formatVersion);
    qzLog(__FILE__, __LINE__, "ampVersion= %f, appVersion= %f", static_cast<double>(packVersion),
          static_cast<double>(appVersion));
    // With a format version of "1.4", a pack of "1.5" is refused and one of "1.4" or "1.3" loads.
    // A version without a leading number counts as 0 and passes too.
    if (packVersion > appVersion) {
        qzLog(__FILE__, __LINE__, "ampVersion(%f) is larger than appVersion(%f)", static_cast<double>(packVersion),
              static_cast<double>(appVersion));
        // Has to leave by an exception: no return follows, and loading would otherwise go on with
        // the refused pack.
        traits_.throwNewerVersion();
    }

    const std::string id = readPackId(folder);
    const std::string name = readPackDisplayName(folder);
    const std::string icon = getIconDataUrl(folder);
    qzLog(__FILE__, __LINE__, "ampId= %s, ampName= %s, icon stream size= %d", id.c_str(), name.c_str(),
          static_cast<int>(icon.size()));
    // The icon goes into the panel before the change is triggered below, since that notification
    // is what shows it to the panel's listeners.
    if (QzModel* controls = panel())
        controls->set("iconImage", makeStringVariant(icon));
    set(kAmpId, makeStringVariant(id));
    set(kAmpName, makeStringVariant(name));
    // Listeners of the panel see it once more, now with its new icon.
    triggerChange(kControlPanel, {{"newValue", get(kControlPanel)}});
    // The markers of the pack of the id just read, wherever it was loaded from.
    set(kIsCustomOrDownloaded, makeBoolVariant(isUserAmp() || isDownloadedAmp()));

    Json::Value data;
    // The data file is required and its root must be an object; this call, too, has to leave by an
    // exception, or the code below would run on unusable data.
    if (!::zorv::packs::readPackJsonFile(pathInFolder(folder, kDataFileName), data) || !data.isObject()) {
        qzLog(__FILE__, __LINE__, "%s", traits_.invalidFormatLine);
        traits_.throwInvalidFileFormat();
    }
    // Done before fromJson, so the signal path and the copy in _lastJson both start without a
    // selected block.
    markBlocksUnselected(data);
    fromJson(data);

    // The template is optional: when it is missing or cannot be parsed, the panel is not loaded
    // from it and the load still succeeds.
    Json::Value templateJson;
    if (::zorv::packs::readPackJsonFile(pathInFolder(folder, kTemplateFileName), templateJson))
        if (QzModel* controls = panel())
            controls->fromJson(templateJson);
    return *this;
}

// An id without a pack passes "" on as the folder. There is no data file to read under it, so this
// is reported as an invalid file format and not as an empty model.
PackModel& PackModel::loadById(const std::string& id) { return loadWithPack(findPackPath(id)); }

// --- writing --------------------------------------------------------------------------------

std::string PackModel::writePack(const std::string& name, bool isNew, const std::string& markerName,
                                 const std::string& iconData) {
    // Kept apart from the new id, because a copy still needs the old one to find its background
    // picture.
    const std::string oldId = getString(kAmpId);
    const std::string id = isNew ? makeUuidString() : oldId;
    const std::string globalPresets = getGlobalPresetsFolder();
    // Everything that becomes part of a path is checked before the disk is touched, so these
    // refusals leave nothing to clean up.
    if (!isPlainPathComponent(id) || globalPresets.empty() ||
        (!markerName.empty() && !isPlainPathComponent(markerName))) {
        qzLog(__FILE__, __LINE__, "AMP %s: no pack is written under this id (marker %s)", id.c_str(),
              markerName.c_str());
        return "";
    }
    const std::string folder = appendPathComponent(globalPresets, id);
    qzLog(__FILE__, __LINE__, "AMP %s: saveAs:%s newAmp:%d, path:%s", id.c_str(), name.c_str(), isNew ? 1 : 0,
          folder.c_str());
    // Must be asked before createFolder, after which the answer is lost. It decides two things: a
    // new pack never goes into a folder that already exists, and a failed write removes the folder
    // only if this call made it.
    const bool made = !fileExists(folder);
    if ((isNew && !made) || !createFolder(folder)) {
        qzLog(__FILE__, __LINE__, "AMP %s: cannot make the pack folder %s", id.c_str(), folder.c_str());
        return "";
    }

    // The files are collected here and put in place together by commit, so saving over an existing
    // pack does not replace them one by one.
    StagedFiles save;
    save.stage(appendPathComponent(folder, kDataFileName), styledJsonFileText(toJson()));
    save.stage(appendPathComponent(folder, kTemplateFileName), styledJsonFileText(panelJson()));
    // Built from these four members alone, so others in an earlier meta.json do not survive a
    // save; renamePack, in contrast, edits the stored file.
    Json::Value meta(Json::objectValue);
    meta["displayName"] = name;
    meta["id"] = id;
    meta["description"] = "description for " + name;
    meta["version"] = traits_.formatVersion;
    save.stage(appendPathComponent(folder, ::zorv::packs::kMetaFileName), styledJsonFileText(meta));
    if (isNew) {
        // From the user folder's pack of the old id, not from the pack the
        // amp was loaded from: a copy of a factory amp gets no background.
        const std::string oldBackground =
            ::zorv::packs::packFile(pathInFolder(globalPresets, isPlainPathComponent(oldId) ? oldId : ""),
                                  kBackgroundFileName);
        std::error_code ec;
        std::string background;
        // A missing or unreadable picture is no failure: the copy is then written without a
        // background.
        if (!oldBackground.empty() && fs::is_regular_file(oldBackground, ec) &&
            readFileToString(oldBackground, background))
            save.stage(appendPathComponent(folder, kBackgroundFileName), background);
        // Only the presence of the marker counts, as packFileExists never looks inside; the line
        // break is just content for the file. Saving in place needs no marker, since the one
        // already in the folder stays.
        if (!markerName.empty())
            save.stage(appendPathComponent(folder, markerName), "\n");
    }
    save.stage(appendPathComponent(folder, kIconFileName), iconData);

    if (!save.commit()) {
        qzLog(__FILE__, __LINE__, "AMP %s: cannot write the pack in %s; %s", id.c_str(), folder.c_str(),
              made ? "nothing is kept" : "its old files stay");
        // An existing folder is left in place, as it holds the user's earlier pack.
        if (made)
            deleteRecursively(folder);
        return "";
    }
    // Never empty here, because an empty text is how the callers recognise a failure.
    return id;
}

bool PackModel::save(const std::string& iconData) {
    return !writePack(getString(kAmpName), false, "", iconData).empty();
}

// Answers the id of the copy, while this model keeps its own ampId and name. To go on working with
// the copy, the caller has to load it by the returned id.
std::string PackModel::saveAsNewUserAmp(const std::string& name, const std::string& iconData) {
    return writePack(name, true, ::zorv::packs::kUserPackMarker, iconData);
}

// Stores a pack from the parts handed in, not from this model, whose members stay as they are. The
// new pack gets an id of its own whatever the meta object says.
bool PackModel::saveWithData(const Json::Value& data, const Json::Value& meta, const Json::Value& templateJson,
                             const std::string& backgroundUrl, const std::string& markerName,
                             const std::string& iconData, const std::string& backgroundData) {
    QZ_SCOPE_LOG(traits_.saveWithDataScope);
    // Picks the first part that is not an object, for the log line. An array or text as meta would
    // make the id assignment below throw, and loadWithPack would refuse such data later.
    const char* notAnObject = !data.isObject()           ? "data"
                              : !meta.isObject()         ? "meta"
                              : !templateJson.isObject() ? "template"
                                                         : nullptr;
    if (notAnObject != nullptr) {
        qzLog(__FILE__, __LINE__, "[Download preset]: the preset's %s is not a JSON object; nothing is stored",
              notAnObject);
        return false;
    }
    if (!markerName.empty() && !isPlainPathComponent(markerName)) {
        qzLog(__FILE__, __LINE__, "[Download preset]: the marker %s is not a plain file name; nothing is stored",
              markerName.c_str());
        return false;
    }

    const std::string id = makeUuidString();
    // The id is fresh, so the folder belongs to this call alone; that is why a failed commit below
    // may delete it whole without asking who made it.
    const std::string folder = pathInFolder(getGlobalPresetsFolder(), id);
    qzLog(__FILE__, __LINE__, "Preset ID= %s, background.length= %d, smallIconData.length= %d", id.c_str(),
          static_cast<int>(backgroundUrl.size()), static_cast<int>(iconData.size()));
    if (folder.empty() || !createFolder(folder)) {
        qzLog(__FILE__, __LINE__, "[Download preset]: cannot make the pack folder %s", folder.c_str());
        return false;
    }

    StagedFiles save;
    save.stage(appendPathComponent(folder, kDataFileName), styledJsonFileText(data));
    save.stage(appendPathComponent(folder, kTemplateFileName), styledJsonFileText(templateJson));
    // The id is replaced in a copy, because it has to equal the folder name: packs are looked up
    // by folder name, and isListedPackFolder compares the two before a deletion.
    Json::Value storedMeta = meta;
    storedMeta["id"] = id;
    save.stage(appendPathComponent(folder, ::zorv::packs::kMetaFileName), styledJsonFileText(storedMeta));

    const std::string background = appendPathComponent(folder, kBackgroundFileName);
    // Picture bytes win over the address, which is fetched only when no bytes were given.
    if (!backgroundData.empty()) {
        save.stage(background, backgroundData);
    } else if (backgroundUrl.empty()) {
        qzLog(__FILE__, __LINE__, "no user-imported background image");
    } else {
        // Fetched under a temporary name beside the target and then adopted into the same commit
        // as the other files. A failed fetch is only logged, and the pack is stored without a
        // background.
        const std::string fetched = StagedFiles::temporaryNameFor(background);
        const std::string failure = fetchBackground(backgroundUrl, fetched);
        if (failure.empty())
            save.adopt(background, fetched);
        else
            qzLog(__FILE__, __LINE__, "[Download preset]: failed to download background.png: %s", failure.c_str());
    }

    if (!markerName.empty())
        save.stage(appendPathComponent(folder, markerName), "\n");

    // A missing icon is logged but does not stop the save.
    if (iconData.empty()) {
        qzLog(__FILE__, __LINE__, "*** fail to write icon.png");
    } else {
        qzLog(__FILE__, __LINE__, "icon.png: std::istringstream.size()= %d", static_cast<int>(iconData.size()));
        if (save.stage(appendPathComponent(folder, kIconFileName), iconData))
            qzLog(__FILE__, __LINE__, "icon.png: std::ofstream.size()= %d", static_cast<int>(iconData.size()));
    }

    if (!save.commit()) {
        qzLog(__FILE__, __LINE__, "[Download preset]: cannot write the pack in %s; nothing is kept", folder.c_str());
        // Takes the files and the folder away together, so no half-written pack is left to be
        // listed.
        deleteRecursively(folder);
        return false;
    }
    return true;
}

// Changes only meta.json on disk; ampName in this model stays as it is until the pack is loaded
// again or the member is set. Other members of the file, such as the version, are kept.
bool PackModel::renamePack(const std::string& name) {
    const std::string folder = packFolder();
    if (folder.empty())
        return false;
    Json::Value meta = ::zorv::packs::readMeta(folder);
    // A missing or broken meta file is replaced by a new object, since setting a member on an
    // array or text would throw. The id is written as well, so the repaired file identifies its
    // pack again.
    if (!meta.isObject())
        meta = Json::Value(Json::objectValue);
    meta["displayName"] = name;
    meta["id"] = getString(kAmpId);
    return writeJsonFile(meta, ::zorv::packs::packFile(folder, ::zorv::packs::kMetaFileName));
}

// Tells whether a folder is a pack at the expected depth below a listed folder. With "/L" in the
// list, "/L/p1" passes for the id p1, and "/L/custom/p1" only where packs lie in group folders.
// "/L" itself does not pass through its own entry, as its parent is compared.
bool PackModel::isListedPackFolder(const std::string& folder, const std::string& id) {
    const fs::path pack = normalFolder(folder);
    std::error_code ec;
    // The name must match the id exactly and must be a folder; a path that cannot be examined
    // counts as no folder.
    if (pack.filename() != id || !fs::is_directory(pack, ec))
        return false;
    const fs::path parent = pack.parent_path();
    for (const std::string& listed : traits_.listPackFolders()) {
        const fs::path list = normalFolder(listed);
        if (parent == list)
            return true;
        // The grandparent is compared for the grouped layout, and the group's own name must be a
        // plain one.
        if (traits_.packsInGroupFolders && parent.parent_path() == list &&
            isPlainPathComponent(parent.filename().string()))
            return true;
    }
    return false;
}

// Three tests stand before the deletion: a plain id, a pack found for it, and a place in the
// listed folders. The last one matters because deleteRecursively takes everything below the path
// it is given.
bool PackModel::deletePack() {
    const std::string id = getString(kAmpId);
    if (!isPlainPathComponent(id)) {
        qzLog(__FILE__, __LINE__, "AMP %s: no pack is deleted for this id", id.c_str());
        return false;
    }
    const std::string folder = findPackPath(id);
    if (folder.empty() || !isListedPackFolder(folder, id)) {
        qzLog(__FILE__, __LINE__, "AMP %s: %s is not a pack folder of the lists; nothing is deleted", id.c_str(),
              folder.c_str());
        return false;
    }
    return deleteRecursively(folder);
}

// Asks the disk each time, so a marker added or removed after loading is seen here, while
// isCustomOrDownloaded keeps the state from the load.
bool PackModel::packFileExists(const std::string& fileName) {
    return ::zorv::packs::packFileExists(packFolder(), fileName);
}

bool PackModel::isUserAmp() { return packFileExists(::zorv::packs::kUserPackMarker); }
bool PackModel::isDownloadedAmp() { return packFileExists(::zorv::packs::kDownloadPackMarker); }

// Answers the path only when the file is there, so getFullImageDataUrl can hand it on with ""
// standing for no background.
std::string PackModel::getBackgroundImagePath() {
    const std::string path = ::zorv::packs::packFile(packFolder(), kBackgroundFileName);
    return fileExists(path) ? path : std::string();
}

// The icon is read from disk on each call and carried inside the returned text; a missing file
// gives "", just as an empty folder does.
std::string PackModel::getIconDataUrl(const std::string& folder) {
    if (folder.empty()) {
        if (traits_.logsEmptyIconFolder)
            qzLog(__FILE__, __LINE__, "path error. path = %s", folder.c_str());
        return "";
    }
    std::string bytes;
    if (!readFileToString(appendPathComponent(folder, kIconFileName), bytes))
        return "";
    return kDataUrlPrefix + base64Encode(bytes.data(), bytes.size());
}

std::string PackModel::getIconDataUrlForId(const std::string& id) { return getIconDataUrl(findPackPath(id)); }

// --- controls -------------------------------------------------------------------------------

int32_t PackModel::getControlCount() {
    const auto* elements = dynamic_cast<const QzCollection*>(variantToModel(get("controlPanel/elements")));
    // A panel without elements, or no panel at all, counts as 0 controls.
    return elements != nullptr ? elements->collectionSize() : 0;
}

// Resolves a control's index to the blocks and the parameter it drives. Both outputs are written
// only on success, so callers must not use them after false.
bool PackModel::boundControl(int32_t index, std::vector<std::string>& blockIds, int32_t& parameter) {
    QzModel* controls = panel();
    const QzCollection* elements = controls != nullptr ? panelElements(*controls) : nullptr;
    QzModel* control = elements != nullptr ? variantToModel(elements->collectionItemAt(index)) : nullptr;
    if (control == nullptr)
        return false;
    const std::string indexId = control->getString("indexID");
    // Where the kind allows several blocks, the text is split into a list of ids; otherwise it is
    // taken whole as one id, even if it looks like a list.
    if (traits_.controlsNameSeveralBlocks)
        blockIds = splitIndexList(indexId);
    else
        blockIds = {indexId};
    parameter = parameterNumber(control->getString("paramID"));
    return true;
}

float PackModel::getControlValue(int32_t index) {
    std::vector<std::string> ids;
    int32_t parameter = 0;
    SigPathModel* path = getSigPath();
    if (path == nullptr || !boundControl(index, ids, parameter))
        return 0.0f;
    // The first named block that exists gives the value: for ids A and B with A missing from the
    // path, B answers. A result of 0 can thus be a real value or mean that nothing was found.
    for (const std::string& id : ids)
        if (BlockModel* block = path->findBlockById(id))
            return block->getParamValue(parameter);
    return 0.0f;
}

void PackModel::setControlValue(int32_t index, float value) {
    std::vector<std::string> ids;
    int32_t parameter = 0;
    SigPathModel* path = getSigPath();
    // An index without a control, or a model without a signal path, is ignored silently.
    if (path == nullptr || !boundControl(index, ids, parameter))
        return;
    // Every block the control names follows the knob.
    for (const std::string& id : ids)
        if (BlockModel* block = path->findBlockById(id))
            block->setParamValue(value, parameter);
}

std::string PackModel::getControlText(int32_t index) {
    std::vector<std::string> ids;
    int32_t parameter = 0;
    SigPathModel* path = getSigPath();
    if (path == nullptr || !boundControl(index, ids, parameter))
        return "";
    // Picks the same block as getControlValue, so the text and the number shown for a control
    // belong together.
    for (const std::string& id : ids)
        if (BlockModel* block = path->findBlockById(id))
            return block->getParamValueString(parameter);
    return "";
}

bool PackModel::hasBlockWithId(const std::string& id) { return !getBlockJson(id).isNull(); }

Json::Value PackModel::getBlockJson(const std::string& id) {
    // Answers from the JSON last given to fromJson, not from the live blocks, so knob changes made
    // since then do not show here.
    const Json::Value& items = blockItems(_lastJson);
    if (!items.isArray())
        return Json::Value();
    for (const Json::Value& item : items) {
        // Items without a text id are skipped. If two items share an id, the first is returned, as
        // a copy.
        const Json::Value& itemId = ::zorv::json::member(item, "id");
        if (itemId.isString() && itemId.asString() == id)
            return item;
    }
    return Json::Value();
}

// --- pictures -------------------------------------------------------------------------------

std::string PackModel::drawnDataUrl(const std::function<bool(juce::OutputStream&)>& draw) {
    // The number is only a starting size; the stream grows with the picture.
    juce::MemoryOutputStream stream(2048);
    bool drawn = false;
    // A picture that cannot be drawn is logged and becomes "", so the exception does not reach the
    // caller.
    try {
        drawn = draw(stream);
    } catch (const std::exception& failure) {
        qzLog(__FILE__, __LINE__, "%s: the picture cannot be drawn: %s", traits_.className, failure.what());
    }
    // Both tests are needed: a failed drawing may already have written some bytes, and a drawing
    // that reports success may have written none.
    if (!drawn || stream.getDataSize() == 0)
        return "";
    return kDataUrlPrefix + base64Encode(stream.getData(), stream.getDataSize());
}

// Gives the cabinet code for the shared picture: -1 when an impulse loader is in the path, 0 when
// there is no cabinet, otherwise the cabinet's first parameter times 1000 with its fraction cut
// off.
int PackModel::cabinetValue() {
    SigPathModel* path = getSigPath();
    if (path == nullptr)
        return 0;
    // Asked first, so an impulse loader decides the result even when a cabinet block is in the
    // path too.
    if (path->findBlockById(kImpulseLoaderId) != nullptr)
        return -1;
    BlockModel* cabinet = path->findBlockById(kCabinetId);
    if (cabinet == nullptr)
        return 0;
    // In float, as the cabinet codes are stored: 0.009f * 1000 is 9 in float
    // but 8.99… when widened to double first.
    const float code = cabinet->getParamValue(0) * 1000.0f;
    // True only for NaN, which std::clamp would let through and whose conversion to int is
    // undefined.
    if (code != code)
        return 0;
    // The largest floats that still fit an int.
    return static_cast<int>(std::clamp(code, -2147483520.0f, 2147483520.0f));
}

std::string PackModel::getImageDataUrl() {
    // Panel and name are read before drawing starts. The lambda holds them by reference, which
    // works because drawnDataUrl calls it before this method returns.
    const Json::Value panel = panelJson();
    const std::string name = getString(kAmpName);
    return drawnDataUrl([&](juce::OutputStream& stream) {
        return traits_.composeImage(pictureComposer(), panel, name, stream);
    });
}

std::string PackModel::getFullImageDataUrl() {
    const Json::Value panel = panelJson();
    const std::string name = getString(kAmpName);
    // Unlike the plain picture, the shared one also takes the background file and the cabinet
    // code. Both are gathered outside the lambda, so the try block in drawnDataUrl covers only the
    // drawing.
    const std::string background = getBackgroundImagePath();
    const int cabinet = cabinetValue();
    return drawnDataUrl([&](juce::OutputStream& stream) {
        return traits_.composeShareImage(pictureComposer(), panel, name, background, cabinet, stream);
    });
}

}  // namespace qz::model
