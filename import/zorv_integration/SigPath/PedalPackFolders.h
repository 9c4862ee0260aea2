#pragma once

#include <json/value.h>

#include <map>
#include <string>
#include <vector>

// The pedal twin of AmpPackFolders.h: where designed pedal packs lie, and the
// pedal data folder Documents/ZORV_Pedal. Everything works as for amps, with
// these differences:
//
// - The pedal folder list holds the factory folder and, when
//   Documents/ZORV_Pedal existed at start-up, its GlobalPresets. User packs
//   lie two levels deep there: a group folder ("custom" for the user's own
//   pedals, "factory" for copies of factory pedals), then one folder per id.
// - A cache maps pedal ids to their pack folders. listPedalPacks rebuilds it,
//   the preset scan hands over its own through setPedalPackFolderCache, and
//   findPedalPackPath answers from it first. It is guarded by a lock, so a
//   scan on another thread may replace it while it is read.
// - The temporary folder is tmp.zorvDist.

// Documents/ZORV_Pedal and what it holds.
std::string getZorvPedalDataFolder();
std::string getPedalDefaultAppModelPath();
std::string getPedalDataGlobalPresetsFolder();
std::string getPedalModulePresetsFolder();
std::string getPedalModulePresetFolder(const std::string& module);
std::string makePedalModulePresetFilePath(const std::string& module, const std::string& preset);
std::string getPedalTmpFolder();
std::string getPedalImportingFolder();
std::string makePedalAppModelPath(const std::string& id);

// The pedal folder list resolved, in list order.
std::vector<std::string> listPedalPackFolders();
// The cached folder of the id, even when it has gone since the cache was
// made; else the first list folder F where F/id exists (one level deep, so
// factory pedals are found at once and user pedals only through the cache);
// "". A search does not fill the cache.
std::string findPedalPackPath(const std::string& id);
std::string getPedalPackDataXmlPath(const std::string& id);
std::string getPedalPackTemplateXmlPath(const std::string& id);
std::string getPedalPackMetaPath(const std::string& id);
bool pedalPackFileExists(const std::string& id, const std::string& fileName);

Json::Value readPedalPackMeta(const std::string& packFolder);
Json::Value readPedalPackMetaForId(const std::string& id);
std::string readPedalPackId(const std::string& packFolder);
std::string readPedalPackDisplayName(const std::string& packFolder);
std::string readPedalPackVersion(const std::string& packFolder);
std::string readPedalPackVersionForId(const std::string& id);
std::string getPedalDisplayName(const std::string& id);

// The ids of the user's pedal packs: the relative list folders only (never
// the factory folder), their group folders, then the pack folders of each,
// both sorted; an id found twice is listed twice. Replaces the cache whole
// with what it found.
Json::Value listPedalPacks();
// The first plain id among the packs of the factory pedal folder; "".
std::string getDefaultPedalId();
// The first pack (groups, then packs, sorted) of
// Documents/ZORV_Pedal/GlobalPresets made by the user, else the first
// downloaded one (the amp markers), else getDefaultPedalId().
std::string getFirstCustomPedalIdOrDefault();
// The found pack of the id, else
// Documents/<userPedalBaseName>/GlobalPresets/custom/<id>. Not created.
std::string getPedalGlobalPresetsFolder(const std::string& id);
void installFactoryPedalData(bool overwrite);

using PedalPackFolderMap = std::map<std::string, std::string>;

// The one rule for a pack found while scanning: the first folder of an id is
// kept, and a later one replaces it unless its group folder is exactly
// "factory". So a user's copy wins over a factory copy in either order.
void notePedalPackFolder(PedalPackFolderMap& folders, const std::string& id, const std::string& group,
                         const std::string& packFolder);
// Replaces the cache whole.
void setPedalPackFolderCache(PedalPackFolderMap folders);
