#pragma once

#include <json/value.h>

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

// Writes the bytes to a new file beside the target (its name, ".tmp-" and a
// UUID; made exclusively, never through a link), every write, the flush to
// disk and the close checked. The new file's path, or "" with nothing left
// behind.
std::string writeTemporaryBeside(const std::string& target, const std::string& bytes);

// The styled JSON text of a value (JsonCpp's styled writer: three-space
// indents, a final line break): the form pack and settings files are written
// in.
std::string styledJsonFileText(const Json::Value& value);

// Replaces the file's content with the value's styled JSON text, through a
// temporary file renamed over it (replaceFileContents). True when the whole
// new text stands; on false the old file is as it was.
bool writeJsonFile(const Json::Value& value, const std::string& path);

// Replaces the file's content with one "\n", the same way.
bool writeNewlineFile(const std::string& path);

// The files of one save, written all or none. Each file is first written
// whole to a temporary file beside its target (every write and the close
// checked); only when every one stands are they renamed over their targets,
// in order. When a rename fails, the targets renamed before it get their old
// content back. Whatever is still staged when the object goes is removed.
//
//   StagedFiles save;
//   save.stage(folder + "/data.json", styledJsonFileText(data));
//   save.stage(folder + "/icon.png", iconBytes);
//   if (!save.commit()) ...  // every target as it was
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes to a new temporary file beside the target. False when
    // that fails; the save as a whole then fails at commit.
    bool stage(const std::string& target, const std::string& bytes);
    // Takes a file already written beside the target (a download) as the
    // target's new content; it is removed like any staged file.
    void adopt(const std::string& target, const std::string& temporary);
    // A new name beside the target for a file to adopt.
    static std::string temporaryNameFor(const std::string& target);

    // Renames every staged file over its target. False, with every target as
    // it was and nothing staged left, when a stage failed, a target is not a
    // plain file, or a rename fails.
    bool commit();
    // Removes every staged file; the targets stay as they are.
    void discard() noexcept;

private:
    struct Entry {
        std::string target;
        std::string temporary;
    };
    std::vector<Entry> entries_;
    bool failed_ = false;
};
