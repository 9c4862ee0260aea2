#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// Where amp packs lie and the little that is read from a pack without
// loading it: its folder, id, display name and version; and the amp data
// folder Documents/Zorv with its module presets and application models.
//
// An amp pack is a folder named after the amp id, holding meta.json
// ({"id", "displayName", "version"}), the amp model's files and, for packs of
// the user, a marker entry (PackFolders.h). Packs are looked for in the amp
// folder list (PackFolderLists.h), fixed at start-up: the factory folder
// first, then Documents/ZORV_FX/GlobalPresets and, when Documents/Zorv
// existed at start-up, Documents/Zorv/GlobalPresets. So a factory pack hides
// a user pack of the same id.
//
// Every id and name is checked with isPlainPathComponent: anything else, and
// every path built on a pack that is not found, is "", a null value or false,
// without touching the file system. Listings are sorted byte-wise. Nothing
// here throws, logs, caches or creates a folder (but installFactoryAmpData).
// Every call touches the file system on the calling thread: never call from
// the audio thread.

// Documents/Zorv and what it holds.
std::string getZorvAmpDataFolder();
std::string getAmpDefaultAppModelPath();      // defaultAppModel.json
std::string getAmpDataGlobalPresetsFolder();  // GlobalPresets
std::string getAmpModulePresetsFolder();      // ModulePresets
std::string getModulePresetFolder(const std::string& module);  // ModulePresets/<module>
std::string makeModulePresetFilePath(const std::string& module, const std::string& preset);  // …/<preset>.json
std::string getAmpTmpFolder();                                                              // tmp.zorvamp
std::string getAmpImportingFolder();                                                        // importing
std::string makeAmpAppModelPath(const std::string& id);                                     // appModel_<id>.json

// The amp folder list resolved, in list order; nothing is checked for
// existence.
std::vector<std::string> listAmpPackFolders();
// The pack folder of the id in the first list folder that holds it; "".
std::string findAmpPackPath(const std::string& id);
// data.xml, template.xml and meta.json of the found pack; "".
std::string getAmpPackDataXmlPath(const std::string& id);
std::string getAmpPackTemplateXmlPath(const std::string& id);
std::string getAmpPackMetaPath(const std::string& id);
// Whether the found pack holds a file or folder of that (plain) name.
bool ampPackFileExists(const std::string& id, const std::string& fileName);

// meta.json of a pack folder, parsed with comments allowed; null when it is
// missing, unreadable or not JSON.
Json::Value readAmpPackMeta(const std::string& packFolder);
Json::Value readAmpPackMetaForId(const std::string& id);
// "id", "displayName" and "version" of a pack folder's meta.json: a string as
// it stands, a bool as "true" or "false", "" for anything else.
std::string readAmpPackId(const std::string& packFolder);
std::string readAmpPackDisplayName(const std::string& packFolder);
std::string readAmpPackVersion(const std::string& packFolder);
std::string readAmpPackVersionForId(const std::string& id);
std::string getAmpDisplayName(const std::string& id);

// The ids of every pack of every list folder, folders in list order and the
// packs of each sorted by folder name; a pack without a plain id is left out
// and an id held twice is listed twice.
Json::Value listAmpPacks();
// The first plain id among the packs of the factory folder; "".
std::string getDefaultAmpId();
// The first pack of Documents/Zorv/GlobalPresets made by the user, else the
// first downloaded one, else getDefaultAmpId().
std::string getFirstCustomAmpIdOrDefault();
// The found pack of the id, else the folder a user pack of that id belongs
// in: Documents/<userAmpBaseName>/GlobalPresets/<id>. Not created.
std::string getAmpGlobalPresetsFolder(const std::string& id);

// Copies the factory module presets (every module folder the user lacks;
// with overwrite every one, each swapped in whole) into ModulePresets, and
// the factory default application model over the user's copy; with
// overwrite and no factory model the user's copy is deleted.
void installFactoryAmpData(bool overwrite);
