#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/QzModel/QzModel.h"

class SigPathModel;
class StagedFiles;

namespace juce {
class OutputStream;
}

// What an amp model and a pedal model share: one designed amp or pedal as
// the user sees it, tied to its pack folder. The two are one implementation
// (PackModel) that a small record of the kind's differences (PackModelTraits)
// steers; AmpModel.h and DistortionModel.h are the kinds.
//
//   "sigPath"               model  a new SigPathModel   the blocks
//   "controlPanel"          model  a new panel          the knobs, bound to block parameters
//   "ampId"                 text   none (set by a load) the pack id, meta.json "id"
//   "ampName"               text   none (set by a load) meta.json "displayName"
//   "isCustomOrDownloaded"  bool   none (set by a load) the pack holds a user or download marker
//
// A pack folder holds data.json (this model's toJson), template.json (the
// panel's), meta.json, icon.png, optionally background.png, and the marker
// "com.quorzen.zorvamp.user" or "com.quorzen.zorvamp.download" of a pack made
// by the user or downloaded (a one-line file, or a folder in older packs).
//
// Every save writes all its files through temporary files renamed over their
// targets: a save that fails part-way leaves the old pack as it was, and a new
// pack that cannot be written whole is removed. A model that never loaded a
// pack (no "ampId") saves, deletes and finds nothing.
//
// Message thread only; nothing here is ever called on the audio thread.
namespace qz::model {

class IPictureComposer;

// How long a download of a pack's background picture may take. The program
// keeps the defaults; tests shorten them.
struct DownloadTimeouts {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{60000};
};
void setBackgroundDownloadTimeouts(DownloadTimeouts timeouts) noexcept;
DownloadTimeouts backgroundDownloadTimeouts() noexcept;

// The differences between the kinds: one constant record of each.
struct PackModelTraits {
    const char* className;  // "AmpModel", "DistortionModel"
    // The pack format version written into meta.json, and the newest one a
    // load accepts.
    const char* formatVersion;
    // Scope and log names: "AmpModel::loadWithPack", "AmpModel::saveWithData",
    // "throw AmpModelExceptionTypeInvalidFileFormat".
    const char* loadScope;
    const char* saveWithDataScope;
    const char* invalidFormatLine;
    // Throw the kind's exception enumerator by value.
    void (*throwNewerVersion)();
    void (*throwInvalidFileFormat)();
    // A new reset panel of the kind, held in a value.
    QzVariantPtr (*makePanel)();
    // The pack folder functions of the kind.
    std::string (*globalPresetsFolder)();
    std::string (*readPackVersion)(const std::string& folder);
    std::string (*readPackId)(const std::string& folder);
    std::string (*readPackDisplayName)(const std::string& folder);
    std::string (*findPackPath)(const std::string& id);
    std::vector<std::string> (*listPackFolders)();
    // User pedals lie one group folder below a list folder.
    bool packsInGroupFolders;
    // The amp logs an empty folder asked for its icon; the pedal does not.
    bool logsEmptyIconFolder;
    // A pedal control's "indexID" names several blocks ("a,b").
    bool controlsNameSeveralBlocks;
    // The pedal's JSON carries the panel's "panelStyle" beside "sigPath".
    bool writesPanelStyle;
    // The picture calls of the kind.
    bool (*composeImage)(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                         juce::OutputStream& stream);
    bool (*composeShareImage)(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                              const std::string& backgroundPath, int cabinetValue, juce::OutputStream& stream);
};

inline constexpr const char* kDataFileName = "data.json";
inline constexpr const char* kTemplateFileName = "template.json";
inline constexpr const char* kIconFileName = "icon.png";
inline constexpr const char* kBackgroundFileName = "background.png";
inline constexpr const char* kDataUrlPrefix = "data:image/png;base64,";

class PackModel : public QzModel {
public:
    explicit PackModel(const PackModelTraits& traits) : traits_(traits) {}
    QzValueMap defaults() const override;
    ~PackModel() override;
    std::string className() const override { return traits_.className; }
    void reset() override;
    // Keeps a copy of the JSON whole and reads its "sigPath" (unless the
    // model keeps JSON only).
    void fromJson(const Json::Value& json) override;
    // {"sigPath": ...}; a pedal adds "panelStyle". The panel goes to
    // template.json, never here.
    Json::Value toJson() override;

    // The pack slots: where user packs go, and the pack folder functions.
    virtual std::string getGlobalPresetsFolder();
    virtual std::string readPackVersion(const std::string& folder);
    virtual std::string readPackId(const std::string& folder);
    virtual std::string readPackDisplayName(const std::string& folder);
    virtual std::string findPackPath(const std::string& id);

    // Loads the pack in the folder: refuses a newer format version (the
    // kind's NewerVersion, nothing changed), sets the icon, id, name and
    // marker flag, then reads data.json (InvalidFileFormat when it is missing
    // or not a JSON object; what was set stays) and template.json (skipped
    // when it does not parse). Only the kind's two enumerators leave it.
    PackModel& loadWithPack(const std::string& folder);
    PackModel& loadById(const std::string& id);

    // Writes over the pack of "ampId" in the user folder, without a marker;
    // false when the model has no pack id or a write fails.
    bool save(const std::string& iconData);
    // A new user pack of this amp under a new id, with the user marker; the
    // new id, or "" when it could not be written (nothing is left).
    std::string saveAsNewUserAmp(const std::string& name, const std::string& iconData);
    // Writes this model as a pack of the user folder: under a new id when
    // isNew (copying background.png from the user folder's pack of "ampId"
    // and writing the marker when one is named), else under "ampId". The
    // pack id, or "" when the id is not a plain name or a write fails. The
    // model's values stay as they are.
    std::string writePack(const std::string& name, bool isNew, const std::string& markerName,
                          const std::string& iconData);
    // Stores a pack that arrives in parts (a download from the page) under a
    // new id: meta keeps every member but "id"; the background comes from
    // backgroundData, else from backgroundUrl (http or https only; a failed
    // download is logged and leaves no background). False, with nothing
    // written, when data, meta or template is not a JSON object, the marker
    // is not a plain name, or a write fails.
    bool saveWithData(const Json::Value& data, const Json::Value& meta, const Json::Value& templateJson,
                      const std::string& backgroundUrl, const std::string& markerName, const std::string& iconData,
                      const std::string& backgroundData);
    // Sets meta.json's "displayName" and "id" (to "ampId"), keeping its
    // other members; "ampName" stays. False when there is no pack or the
    // write fails.
    bool renamePack(const std::string& name);
    // Deletes the pack folder of "ampId": only a folder named after a plain
    // id directly in a list folder (for pedals also one group folder below).
    bool deletePack();
    bool packFileExists(const std::string& fileName);
    bool isUserAmp();
    bool isDownloadedAmp();
    // background.png of the pack of "ampId", or "".
    std::string getBackgroundImagePath();
    // "data:image/png;base64," and the Base64 of the folder's icon.png; ""
    // when it cannot be read.
    std::string getIconDataUrl(const std::string& folder);
    std::string getIconDataUrlForId(const std::string& id);

    SigPathModel* getSigPath();
    int32_t getControlCount();
    // The block parameter that a control of the panel is bound to: "indexID"
    // names the block (for a pedal a list of blocks), "paramID" the parameter
    // in decimal. An index outside the controls, or a control whose blocks
    // are not on the path, reads 0 or "" and sets nothing.
    float getControlValue(int32_t index);
    void setControlValue(int32_t index, float value);
    std::string getControlText(int32_t index);

    // Searches the JSON of the last load.
    bool hasBlockWithId(const std::string& id);
    // A copy of the first block of that id in the JSON of the last load, or
    // null.
    Json::Value getBlockJson(const std::string& id);

    // The pictures, as data URLs; "" when the composer draws nothing.
    std::string getImageDataUrl();
    std::string getFullImageDataUrl();
    // The cabinet of the path as the share picture shows it: -1 for an
    // impulse-response loader, else 1000 times the cabinet's first parameter
    // (truncated), else 0.
    int cabinetValue();

protected:
    // The model held in "controlPanel".
    QzModel* panel();
    // The JSON of the panel.
    Json::Value panelJson();
    // "data:image/png;base64," and the Base64 of what the call wrote; ""
    // when it answers false, writes nothing or throws.
    std::string drawnDataUrl(const std::function<bool(juce::OutputStream&)>& draw);

    const PackModelTraits& traits_;

private:
    std::string packFolder();
    // The blocks a control is bound to, and its parameter index; false for a
    // control that does not exist.
    bool boundControl(int32_t index, std::vector<std::string>& blockIds, int32_t& parameter);
    // Whether the folder is a pack folder deletePack may remove.
    bool isListedPackFolder(const std::string& folder, const std::string& id);

    bool _jsonOnly = false;
    Json::Value _lastJson;
};

// A model of that class, reset, and a value holding one.
std::unique_ptr<SigPathModel> createSigPathModel();
QzVariantPtr makeSigPathModelVariant();

}  // namespace qz::model
