/*
 * Builds paths under the documents folder and the listed pack folders, and reads the small JSON
 * files kept there. A PackKind carries the folder names and lists that differ between amps and
 * pedals, so one set of functions serves both. Paths grow step by step from a data folder or list
 * entry, and a refused name gives "", which later joins, lookups and reads take as not found. No
 * result is kept between calls, so a lookup sees the disk as it is at that moment.
 */
#include "import/zorv_integration/SigPath/PackFolders.h"

#include <json/reader.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dsp/framework/ProgramConstants.h"
#include "import/QzModel/QzJson.h"
#include "platform/documents/DocumentsFolder.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"

namespace zorv::packs {

// The list and base-name accessors are held as addresses and called at each use, so lists filled
// after these constants were built are still seen. The last member decides where a user's pack
// belongs: an amp a1 in GlobalPresets/a1, a pedal p1 in GlobalPresets/custom/p1.
const PackKind ampPacks{&productFolderName, "tmp.zorvamp", &ampPackFolderList, &userAmpBaseName, ""};
const PackKind pedalPacks{&pedalProductFolderKey, "tmp.zorvDist", &pedalPackFolderList, &userPedalBaseName, "custom"};

namespace {

std::string inDocuments(const std::string& name) { return pathInFolder(documents::documentsFolder(), name); }

}  // namespace

std::string dataFolder(const PackKind& kind) { return inDocuments(std::string(kind.dataFolderName())); }

std::string inDataFolder(const PackKind& kind, const std::string& name) {
    return pathInFolder(dataFolder(kind), name);
}

std::string modulePresetFolder(const PackKind& kind, const std::string& module) {
    if (!isPlainPathComponent(module))
        return {};
    return pathInFolder(inDataFolder(kind, kModulePresetsFolderName), module);
}

// Checks only the preset; the module is checked by modulePresetFolder, whose "" carries through
// the join. Module "EQ" with preset "Warm" ends in ModulePresets/EQ/Warm.json.
std::string modulePresetFilePath(const PackKind& kind, const std::string& module, const std::string& preset) {
    if (!isPlainPathComponent(preset))
        return {};
    return pathInFolder(modulePresetFolder(kind, module), preset + ".json");
}

// The id is checked bare, before the prefix and suffix go on: a slash inside it would otherwise
// split the one file name into several path components.
std::string appModelPath(const PackKind& kind, const std::string& id) {
    if (!isPlainPathComponent(id))
        return {};
    return inDataFolder(kind, "appModel_" + id + ".json");
}

std::string resolveEntry(const PackFolderEntry& entry) {
    // A full path contains slashes and could not pass the plain-name check, so it is handed back
    // before that check.
    if (entry.absolute)
        return entry.text;
    if (!isPlainPathComponent(entry.text))
        return {};
    return pathInFolder(inDocuments(entry.text), kGlobalPresetsFolderName);
}

// Entries that give "" are dropped, so a position in the result need not match the position in the
// list.
std::vector<std::string> resolveFolders(const std::vector<PackFolderEntry>& entries) {
    std::vector<std::string> folders;
    for (const PackFolderEntry& entry : entries)
        if (std::string folder = resolveEntry(entry); !folder.empty())
            folders.push_back(std::move(folder));
    return folders;
}

std::string findInFolders(const std::vector<std::string>& folders, const std::string& id) {
    if (!isPlainPathComponent(id))
        return {};
    // List order decides between duplicates: an id present in both the first and the second folder
    // is answered from the first.
    for (const std::string& folder : folders)
        if (std::string candidate = pathInFolder(folder, id); fileExists(candidate))
            return candidate;
    return {};
}

std::string packFile(const std::string& packFolder, const std::string& name) {
    if (!isPlainPathComponent(name))
        return {};
    return pathInFolder(packFolder, name);
}

bool packFileExists(const std::string& packFolder, const std::string& name) {
    return fileExists(packFile(packFolder, name));
}

bool readPackJsonFile(const std::string& file, Json::Value& out) {
    // Cleared before anything can fail, so a caller that reuses a value never keeps the content of
    // an earlier file.
    out = Json::Value();
    std::string text;
    if (file.empty() || !readFileToString(file, text))
        return false;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsed into a local value and swapped out only on success; a text that breaks off halfway
    // leaves `out` null instead of half filled.
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return false;
    } catch (const std::exception&) {
        // The reader throws where a text nests deeper than its stack limit.
        return false;
    }
    out.swap(parsed);
    return true;
}

// The success flag can be ignored because a failed read leaves the value null, which readMetaText
// then turns into "".
Json::Value readMeta(const std::string& packFolder) {
    Json::Value meta;
    readPackJsonFile(packFile(packFolder, kMetaFileName), meta);
    return meta;
}

std::string readMetaText(const std::string& packFolder, const char* key) {
    const Json::Value meta = readMeta(packFolder);
    const Json::Value& value = json::member(meta, key);
    // Numbers are not converted: "id": "12" reads as "12", but "id": 12 falls to the default and
    // reads as "".
    switch (value.type()) {
        case Json::stringValue:
            return value.asString();
        case Json::booleanValue:
            return value.asBool() ? "true" : "false";
        default:
            return {};
    }
}

std::vector<std::string> subfolderPaths(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& name : listSubfolderNames(folder))
        paths.push_back(appendPathComponent(folder, name));
    return paths;
}

// Goes exactly two levels down, folder/group/pack. A pack lying directly in the folder would be
// taken for a group and its own sub-folders for packs.
std::vector<std::string> groupedPackPaths(const std::string& folder) {
    std::vector<std::string> packs;
    for (const std::string& group : subfolderPaths(folder))
        for (std::string& pack : subfolderPaths(group))
            packs.push_back(std::move(pack));
    return packs;
}

// A folder whose meta.json is missing, broken or holds an unusable id is passed over, and the
// search goes on with the next.
std::string firstPackId(const std::vector<std::string>& packFolders) {
    for (const std::string& pack : packFolders)
        if (std::string id = readPackId(pack); isPlainPathComponent(id))
            return id;
    return {};
}

std::string defaultPackId(const PackKind& kind) {
    const std::vector<PackFolderEntry>& entries = kind.folderList();
    // Only the first entry is looked at, even when it has no packs. The test for an empty list has
    // to come first, as front() on an empty vector is undefined.
    return entries.empty() ? std::string() : firstPackId(subfolderPaths(resolveEntry(entries.front())));
}

std::string firstCustomPackIdOrDefault(const PackKind& kind, const std::vector<std::string>& packFolders) {
    // The marker loop is the outer one, so the kind of marker outweighs the position: with a
    // downloaded pack first and a user pack second, the user pack's id is returned.
    for (const char* marker : {kUserPackMarker, kDownloadPackMarker})
        for (const std::string& pack : packFolders)
            if (packFileExists(pack, marker))
                if (std::string id = readPackId(pack); isPlainPathComponent(id))
                    return id;
    return defaultPackId(kind);
}

std::string globalPresetsFolder(const PackKind& kind, const std::string& foundPack, const std::string& id) {
    if (!isPlainPathComponent(id))
        return {};
    // A pack that exists stays where it is, even in the factory folder; the user's folder is
    // worked out only for an id that was not found.
    if (!foundPack.empty())
        return foundPack;
    const std::string& base = kind.userBaseName();
    if (!isPlainPathComponent(base))
        return {};
    std::string folder = pathInFolder(inDocuments(base), kGlobalPresetsFolderName);
    if (*kind.userGroupFolder != '\0')
        folder = pathInFolder(folder, kind.userGroupFolder);
    return pathInFolder(folder, id);
}

void installFactoryData(const PackKind& kind, bool overwrite) {
    const std::string folder = dataFolder(kind);
    if (folder.empty())
        return;
    copyMissingSubfolders(getFactoryDefaultLocalPresetsFolder(), appendPathComponent(folder, kModulePresetsFolderName),
                          overwrite);
    // The factory model replaces the user's copy even without overwrite (the
    // copy goes through a temporary file, so a failed one keeps the old
    // file); with overwrite and no factory model the user's copy goes.
    const std::string factoryModel = getDefaultAppModelFile();
    const std::string userCopy = appendPathComponent(folder, kDefaultAppModelFileName);
    // With the error code, a path that cannot be examined counts as no factory model instead of
    // throwing. With neither a factory model nor overwrite, the user's copy is left alone.
    std::error_code ec;
    if (std::filesystem::is_regular_file(factoryModel, ec))
        copyFileIfPresent(factoryModel, userCopy);
    else if (overwrite)
        deleteRecursively(userCopy);
}

}  // namespace zorv::packs
