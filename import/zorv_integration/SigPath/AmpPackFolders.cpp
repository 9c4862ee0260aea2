/*
 * Binds the general pack-folder helpers of zorv::packs to amps by handing them the ampPacks
 * description or the amp folder list. The functions that read a pack by id first resolve it
 * through findAmpPackPath and then use the same readers as those that take a pack folder. Nothing
 * is kept here between calls.
 */
#include "import/zorv_integration/SigPath/AmpPackFolders.h"

#include "import/zorv_integration/SigPath/PackFolders.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"

using namespace zorv::packs;

std::string getZorvAmpDataFolder() { return dataFolder(ampPacks); }
std::string getAmpDefaultAppModelPath() { return inDataFolder(ampPacks, kDefaultAppModelFileName); }
std::string getAmpDataGlobalPresetsFolder() { return inDataFolder(ampPacks, kGlobalPresetsFolderName); }
std::string getAmpModulePresetsFolder() { return inDataFolder(ampPacks, kModulePresetsFolderName); }
std::string getModulePresetFolder(const std::string& module) { return modulePresetFolder(ampPacks, module); }
std::string makeModulePresetFilePath(const std::string& module, const std::string& preset) {
    return modulePresetFilePath(ampPacks, module, preset);
}
std::string getAmpTmpFolder() { return inDataFolder(ampPacks, ampPacks.tmpFolderName); }
std::string getAmpImportingFolder() { return inDataFolder(ampPacks, kImportingFolderName); }
std::string makeAmpAppModelPath(const std::string& id) { return appModelPath(ampPacks, id); }

std::vector<std::string> listAmpPackFolders() { return resolveFolders(ampPackFolderList()); }
// Resolves the whole folder list on each call, so code that needs several facts about one pack
// does better to find its folder once and use the readers that take a folder.
std::string findAmpPackPath(const std::string& id) { return findInFolders(listAmpPackFolders(), id); }
std::string getAmpPackDataXmlPath(const std::string& id) { return packFile(findAmpPackPath(id), kDataXmlFileName); }
std::string getAmpPackTemplateXmlPath(const std::string& id) {
    return packFile(findAmpPackPath(id), kTemplateXmlFileName);
}
std::string getAmpPackMetaPath(const std::string& id) { return packFile(findAmpPackPath(id), kMetaFileName); }
bool ampPackFileExists(const std::string& id, const std::string& fileName) {
    return packFileExists(findAmpPackPath(id), fileName);
}

Json::Value readAmpPackMeta(const std::string& packFolder) { return readMeta(packFolder); }
Json::Value readAmpPackMetaForId(const std::string& id) { return readMeta(findAmpPackPath(id)); }
std::string readAmpPackId(const std::string& packFolder) { return readPackId(packFolder); }
std::string readAmpPackDisplayName(const std::string& packFolder) { return readMetaText(packFolder, "displayName"); }
std::string readAmpPackVersion(const std::string& packFolder) { return readMetaText(packFolder, "version"); }
std::string readAmpPackVersionForId(const std::string& id) { return readAmpPackVersion(findAmpPackPath(id)); }
std::string getAmpDisplayName(const std::string& id) { return readAmpPackDisplayName(findAmpPackPath(id)); }

Json::Value listAmpPacks() {
    // Starting as an array makes the result an empty list rather than null when no pack is found.
    Json::Value ids(Json::arrayValue);
    // The id listed is the one in meta.json, not the folder's name. One that is empty or holds a
    // separator, such as "a/b", is passed over.
    for (const std::string& folder : listAmpPackFolders())
        for (const std::string& pack : subfolderPaths(folder))
            if (std::string id = readPackId(pack); isPlainPathComponent(id))
                ids.append(id);
    return ids;
}

std::string getDefaultAmpId() { return defaultPackId(ampPacks); }

std::string getFirstCustomAmpIdOrDefault() {
    // Only Documents/Zorv/GlobalPresets supplies candidates; packs in
    // Documents/ZORV_FX/GlobalPresets do not count as custom here.
    return firstCustomPackIdOrDefault(ampPacks, subfolderPaths(getAmpDataGlobalPresetsFolder()));
}

std::string getAmpGlobalPresetsFolder(const std::string& id) {
    // The found path goes in even when it is empty; the id beside it lets the helper name a folder
    // for a pack that does not exist yet.
    return globalPresetsFolder(ampPacks, findAmpPackPath(id), id);
}

void installFactoryAmpData(bool overwrite) { installFactoryData(ampPacks, overwrite); }
