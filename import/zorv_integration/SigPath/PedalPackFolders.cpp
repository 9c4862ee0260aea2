/*
 * Locates pedal packs on disk, reads their meta data and keeps one map from pack id to folder for
 * the whole process. Path functions hand the pedalPacks record to helpers from PackFolders.h.
 * Lookups by id go through findPedalPackPath, which asks the map before it searches the list
 * folders. listPedalPacks scans the group folders and swaps in a new map, so it, or another scan
 * that hands over its map, has to run before a user pedal can be found by id.
 */
#include "import/zorv_integration/SigPath/PedalPackFolders.h"

#include <mutex>
#include <utility>

#include "import/zorv_integration/SigPath/PackFolders.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"

using namespace zorv::packs;

namespace {

// The group folder of factory pedal copies; its copy never replaces one
// found before it.
constexpr const char* kFactoryGroupName = "factory";

// The map is touched only while the lock is held, and no reference or iterator into it leaves a
// locked section.
struct PedalPackCache {
    std::mutex lock;
    PedalPackFolderMap folders;
};

PedalPackCache& pedalPackCache() {
    // A local static is built on the first call, even when threads race for it, so the cache does
    // not depend on the order in which globals are initialised.
    static PedalPackCache cache;
    return cache;
}

bool cachedPedalPackPath(const std::string& id, std::string& path) {
    PedalPackCache& cache = pedalPackCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const auto found = cache.folders.find(id);
    if (found == cache.folders.end())
        return false;
    // The path is copied out under the lock because a swap may discard the map right afterwards.
    // On a miss the caller's string stays untouched.
    path = found->second;
    return true;
}

}  // namespace

std::string getZorvPedalDataFolder() { return dataFolder(pedalPacks); }
std::string getPedalDefaultAppModelPath() { return inDataFolder(pedalPacks, kDefaultAppModelFileName); }
std::string getPedalDataGlobalPresetsFolder() { return inDataFolder(pedalPacks, kGlobalPresetsFolderName); }
std::string getPedalModulePresetsFolder() { return inDataFolder(pedalPacks, kModulePresetsFolderName); }
std::string getPedalModulePresetFolder(const std::string& module) { return modulePresetFolder(pedalPacks, module); }
std::string makePedalModulePresetFilePath(const std::string& module, const std::string& preset) {
    return modulePresetFilePath(pedalPacks, module, preset);
}
std::string getPedalTmpFolder() { return inDataFolder(pedalPacks, pedalPacks.tmpFolderName); }
std::string getPedalImportingFolder() { return inDataFolder(pedalPacks, kImportingFolderName); }
std::string makePedalAppModelPath(const std::string& id) { return appModelPath(pedalPacks, id); }

std::vector<std::string> listPedalPackFolders() { return resolveFolders(pedalPackFolderList()); }

std::string findPedalPackPath(const std::string& id) {
    // The id is about to serve as a folder name, so one that is not a plain path component ends
    // here with "" and reaches neither the map nor the disk.
    if (!isPlainPathComponent(id))
        return {};
    if (std::string cached; cachedPedalPackPath(id, cached))
        return cached;
    // The cache lock has been released by now, so a slow disk search does not hold up a scan that
    // wants to replace the map.
    return findInFolders(listPedalPackFolders(), id);
}

std::string getPedalPackDataXmlPath(const std::string& id) {
    return packFile(findPedalPackPath(id), kDataXmlFileName);
}
std::string getPedalPackTemplateXmlPath(const std::string& id) {
    return packFile(findPedalPackPath(id), kTemplateXmlFileName);
}
std::string getPedalPackMetaPath(const std::string& id) { return packFile(findPedalPackPath(id), kMetaFileName); }
bool pedalPackFileExists(const std::string& id, const std::string& fileName) {
    return packFileExists(findPedalPackPath(id), fileName);
}

Json::Value readPedalPackMeta(const std::string& packFolder) { return readMeta(packFolder); }
Json::Value readPedalPackMetaForId(const std::string& id) { return readMeta(findPedalPackPath(id)); }
std::string readPedalPackId(const std::string& packFolder) { return readPackId(packFolder); }
std::string readPedalPackDisplayName(const std::string& packFolder) {
    return readMetaText(packFolder, "displayName");
}
std::string readPedalPackVersion(const std::string& packFolder) { return readMetaText(packFolder, "version"); }
std::string readPedalPackVersionForId(const std::string& id) { return readPedalPackVersion(findPedalPackPath(id)); }
std::string getPedalDisplayName(const std::string& id) { return readPedalPackDisplayName(findPedalPackPath(id)); }

Json::Value listPedalPacks() {
    Json::Value ids(Json::arrayValue);
    PedalPackFolderMap folders;
    for (const PackFolderEntry& entry : pedalPackFolderList()) {
        if (entry.absolute)
            continue;
        const std::string globalPresets = resolveEntry(entry);
        for (const std::string& group : listSubfolderNames(globalPresets))
            for (const std::string& pack : subfolderPaths(pathInFolder(globalPresets, group)))
                if (std::string id = readPackId(pack); isPlainPathComponent(id)) {
                    notePedalPackFolder(folders, id, group, pack);
                    ids.append(id);
                }
    }
    // The map is filled locally and handed over once complete, so a lookup on another thread sees
    // the old map or the new one, never a half-built one.
    setPedalPackFolderCache(std::move(folders));
    return ids;
}

std::string getDefaultPedalId() { return defaultPackId(pedalPacks); }

std::string getFirstCustomPedalIdOrDefault() {
    return firstCustomPackIdOrDefault(pedalPacks, groupedPackPaths(getPedalDataGlobalPresetsFolder()));
}

std::string getPedalGlobalPresetsFolder(const std::string& id) {
    return globalPresetsFolder(pedalPacks, findPedalPackPath(id), id);
}

void installFactoryPedalData(bool overwrite) { installFactoryData(pedalPacks, overwrite); }

void notePedalPackFolder(PedalPackFolderMap& folders, const std::string& id, const std::string& group,
                         const std::string& packFolder) {
    // try_emplace leaves an existing entry alone and reports added as false. With p1 in "custom"
    // and then in "factory", the custom folder stays; with "factory" first and "studio" second,
    // the studio folder takes over. Between two groups that are not "factory", the later one wins.
    const auto [at, added] = folders.try_emplace(id, packFolder);
    if (!added && group != kFactoryGroupName)
        at->second = packFolder;
}

void setPedalPackFolderCache(PedalPackFolderMap folders) {
    PedalPackCache& cache = pedalPackCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    // After the swap the parameter holds the old map, which is destroyed after the guard has let
    // go of the lock, so freeing it does not keep readers waiting.
    cache.folders.swap(folders);
}
