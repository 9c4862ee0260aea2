#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

#include "import/zorv_integration/SigPath/PackFolderLists.h"

// What amp and pedal packs share on disk: the names inside a pack and inside
// the data folders under Documents, and the operations the amp and pedal
// functions (AmpPackFolders.h, PedalPackFolders.h) are made of.
//
// An id or name from outside (page commands, preset files, copied meta.json
// files) is joined into a path only when isPlainPathComponent passes it; a
// pack that is not found is "", and nothing is joined onto "".
namespace zorv::packs {

// Inside a pack folder.
inline constexpr const char* kMetaFileName = "meta.json";
inline constexpr const char* kDataXmlFileName = "data.xml";
inline constexpr const char* kTemplateXmlFileName = "template.xml";
// Marker entries of a pack: made by the user, or downloaded. The amp model
// writes them as one-line files; older packs carry them as folders.
inline constexpr const char* kUserPackMarker = "com.quorzen.zorvamp.user";
inline constexpr const char* kDownloadPackMarker = "com.quorzen.zorvamp.download";

// Inside a data folder (Documents/Zorv, Documents/ZORV_Pedal) and inside
// every product named by a relative list entry.
inline constexpr const char* kGlobalPresetsFolderName = "GlobalPresets";
inline constexpr const char* kModulePresetsFolderName = "ModulePresets";
inline constexpr const char* kDefaultAppModelFileName = "defaultAppModel.json";
inline constexpr const char* kImportingFolderName = "importing";

// The two kinds of pack, as the folder functions tell them apart.
struct PackKind {
    std::string_view (*dataFolderName)() noexcept;  // "Zorv" or "ZORV_Pedal"
    const char* tmpFolderName;                      // "tmp.zorvamp" or "tmp.zorvDist"
    const std::vector<PackFolderEntry>& (*folderList)();
    const std::string& (*userBaseName)();
    // The group folder in GlobalPresets that holds the user's own packs:
    // empty where the packs lie directly in GlobalPresets (amps).
    const char* userGroupFolder;
};

extern const PackKind ampPacks;
extern const PackKind pedalPacks;

// The data folder of the kind in Documents, and an entry of it; "" when the
// documents folder is not known.
std::string dataFolder(const PackKind& kind);
std::string inDataFolder(const PackKind& kind, const std::string& name);
// ModulePresets/<module>, ModulePresets/<module>/<preset>.json and
// appModel_<id>.json in the data folder; "" for a name that is not plain.
std::string modulePresetFolder(const PackKind& kind, const std::string& module);
std::string modulePresetFilePath(const PackKind& kind, const std::string& module, const std::string& preset);
std::string appModelPath(const PackKind& kind, const std::string& id);

// The folder of a list entry: an absolute entry as it stands, a relative one
// N as Documents/N/GlobalPresets; "" when that cannot be formed.
std::string resolveEntry(const PackFolderEntry& entry);
// Every entry resolved, in list order, leaving out those that give "".
std::vector<std::string> resolveFolders(const std::vector<PackFolderEntry>& entries);

// The first folder F of the list for which F/id exists (file or folder);
// "" when none does or the id is not plain.
std::string findInFolders(const std::vector<std::string>& folders, const std::string& id);
// A named file of a pack folder, and whether it exists; "" and false for a
// pack folder that is "" or a name that is not plain.
std::string packFile(const std::string& packFolder, const std::string& name);
bool packFileExists(const std::string& packFolder, const std::string& name);

// The parsed JSON of a pack file (comments allowed and dropped, nothing but
// blanks after the value). False, with `out` null, when the path is "" or
// the file is missing, unreadable or not JSON.
bool readPackJsonFile(const std::string& file, Json::Value& out);
// The parsed meta.json of a pack folder (comments allowed); null when the
// folder is "", or the file is missing, unreadable or not JSON.
Json::Value readMeta(const std::string& packFolder);
// One member of the meta file as text: a string as it stands, a bool as
// "true" or "false", "" for anything else and for a root that is no object.
std::string readMetaText(const std::string& packFolder, const char* key);
inline std::string readPackId(const std::string& packFolder) { return readMetaText(packFolder, "id"); }

// The folders of the direct sub-folders of a folder, sorted by name.
std::vector<std::string> subfolderPaths(const std::string& folder);
// The pack folders of the group folders of a folder, groups and packs each
// sorted by name.
std::vector<std::string> groupedPackPaths(const std::string& folder);

// The plain id of the first of the pack folders that has one; "".
std::string firstPackId(const std::vector<std::string>& packFolders);
// The id of the first pack of the first list entry (the factory folder).
std::string defaultPackId(const PackKind& kind);
// The plain id of the first pack folder with a user marker, else of the
// first with a download marker, else defaultPackId.
std::string firstCustomPackIdOrDefault(const PackKind& kind, const std::vector<std::string>& packFolders);

// Where a pack of the id lies or belongs: the found pack folder, else
// Documents/<user base name>/GlobalPresets[/<user group>]/<id>; "" for an id
// that is not plain.
std::string globalPresetsFolder(const PackKind& kind, const std::string& foundPack, const std::string& id);

// Copies the factory module presets and default application model into the
// data folder of the kind.
void installFactoryData(const PackKind& kind, bool overwrite);

}  // namespace zorv::packs
