#pragma once

#include <string>

// The product's folder tree and the whole-file helpers that every preset,
// bank, model and catalogue component uses. Paths are plain byte strings
// joined with appendPathComponent and never normalised further; nothing here
// throws or logs, and no getter creates a folder.
//
// Roots: Documents (the documents folder layer, platform/documents) and
// Install (findPluginPackMainFolder). The product data folder is
// Documents/ZORV_FX.
namespace zorv {
inline constexpr const char* kProductDataFolderName = "ZORV_FX";
inline constexpr const char* kBackupFolderPrefix = "ZORV_FX_BACKUP-";
}  // namespace zorv

// Documents/ZORV_FX.
std::string getProductDataFolder();
// Documents/ZORV_FX_BACKUP-<UUID>, a new UUID on every call.
std::string getBackupFolder();
// Product data folder/appModel_<module>.json.
std::string getAppModelFilePath(const std::string& module);
// Install/HTML/FactoryDefaultAmps, Install/HTML/FactoryDefaultDistortions and
// Install/HTML/FactoryDefaultLocalPresets.
std::string getHtmlFactoryDefaultAmpsFolder();
std::string getHtmlFactoryDefaultDistortionsFolder();
std::string getFactoryDefaultLocalPresetsFolder();
// The factory appModel_<module>.json in the factory local-presets folder.
std::string getFactoryAppModelFile(const std::string& module);
// Install/HTML/defaultAppModel.json, the factory default application model.
std::string getDefaultAppModelFile();

// The folder, one "/" unless it already ends in one, then the name; an empty
// folder gives "/" + name.
std::string appendPathComponent(const std::string& folder, const std::string& name);

// A new random UUID: 16 random bytes as 32 upper-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by "-" (no version or variant bits).
std::string makeUuidString();

// A file or folder exists at the path.
bool fileExists(const std::string& path);

// The whole file, read as bytes. False, and out left as it was, when it is
// not a readable regular file or a read fails part-way.
bool readFileToString(const std::string& path, std::string& out);

// Replaces the file's content with the bytes: written to a new temporary file
// beside it, every write, the flush to disk and the close checked, then
// renamed over the target. On any failure the temporary file goes, the old
// file stays as it was, and the answer is false.
bool replaceFileContents(const std::string& path, const std::string& bytes);
