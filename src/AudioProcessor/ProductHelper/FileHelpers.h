#pragma once

#include <string>
#include <string_view>
#include <vector>

// Folder and file helpers of the product's data folders: the one name check
// for everything that comes from outside, listings in a fixed order, and
// copies and deletes that never throw. Every helper answers "not found" or
// false for an empty path without touching the file system, so nothing is
// ever looked up or changed at the file-system root or in the working folder.

// A pack id, module name, preset name or app-model id names exactly one
// entry of a folder: not empty, not "." or "..", and without "/", "\", ":"
// or a zero byte. Everything joined from outside into a path passes this
// first; bytes are taken as they are (no normalisation, no case folding).
bool isPlainPathComponent(std::string_view name) noexcept;

// appendPathComponent onto a folder that is known; "" for an empty folder,
// so a name is never joined onto a folder that was not found.
std::string pathInFolder(const std::string& folder, const std::string& name);

// The names of the direct sub-folders of a folder (hidden ones included,
// files and everything else left out), sorted byte-wise so that every
// machine lists them alike. Empty for a missing or unreadable folder.
std::vector<std::string> listSubfolderNames(const std::string& folder);

// Creates the folder and any missing parents. True when it is a folder
// afterwards.
bool createFolder(const std::string& path);

// When the source is a readable file, replaces the target with a copy: the
// bytes go to a temporary file beside the target, which is renamed over it,
// so a failed copy leaves the old target as it was. False when nothing was
// copied.
bool copyFileIfPresent(const std::string& source, const std::string& target);

// Copies every direct sub-folder of the source whole into the target folder
// (created when missing) when the target has no entry of that name. With
// overwrite an existing entry is replaced: the copy is made in a temporary
// sibling first and then swapped in, so a copy that fails (a full disk) is
// logged and leaves the old folder in place. Files are never merged into a
// folder that is already there.
void copyMissingSubfolders(const std::string& source, const std::string& target, bool overwrite);

// Deletes the file, or the folder with everything in it. True when nothing
// is left at the path; false for "" (never the working folder).
bool deleteRecursively(const std::string& path);
