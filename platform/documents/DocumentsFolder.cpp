/*
 * Finds the user's documents folder by asking one source after another and taking the first usable
 * answer: the folder set by setDocumentsFolder, the environment, the user-dirs.dirs file, then
 * "Documents" in the home folder. Nothing found is cached, so a change in the environment or the
 * file shows at the next call. The set folder is the only shared state, and overrideLock guards
 * it. Whether the folder exists is not tested.
 */
#include "platform/documents/DocumentsFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zorv::documents {

namespace {

// Built at first use, so it is ready even for a caller that runs during static initialization.
std::mutex& overrideLock() {
    static std::mutex lock;
    return lock;
}

std::string& overrideFolder() {
    static std::string folder;
    return folder;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// A missing file reads as empty text, in which the parser finds no folder, so the search goes on.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string parseUserDirsDocuments(const std::string& text, const std::string& home) {
    // Lines of the form XDG_DOCUMENTS_DIR="$HOME/Documents"; the value is an
    // absolute path or one relative to $HOME, as xdg-user-dirs writes it.
    std::istringstream lines(text);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"') {
            const auto close = value.find('"', 1);
            // A quoted value without its closing quote drops the line; anything after the closing
            // quote is ignored.
            if (close == std::string::npos)
                continue;
            value = value.substr(1, close - 1);
        }
        // The 5 is the length of "$HOME": with home "/home/u", "$HOME/Docs" becomes
        // "/home/u/Docs".
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // A relative value is passed over and leaves an earlier match in place.
        if (!value.empty() && value.front() == '/')
            found = value;  // a later line wins, as the shell would read it
    }
    return found;
}

std::string documentsFolder() {
    {
        // The block releases the lock before the environment and the file are read; the returned
        // copy is made while it is still held.
        std::lock_guard<std::mutex> hold(overrideLock());
        if (!overrideFolder().empty())
            return overrideFolder();
    }
    // Taken even when relative, unlike the XDG variables below, which count only as absolute
    // paths.
    if (std::string named = environment(kDocumentsVariable); !named.empty())
        return withoutTrailingSlash(named);
    const std::string home = homeFolder();
    if (std::string xdg = environment("XDG_DOCUMENTS_DIR"); !xdg.empty() && xdg.front() == '/')
        return withoutTrailingSlash(xdg);
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = home + "/.config";
    if (std::string xdg = parseUserDirsDocuments(readWholeFile(config + "/user-dirs.dirs"), home); !xdg.empty())
        return withoutTrailingSlash(xdg);
    return withoutTrailingSlash(home + "/Documents");
}

void setDocumentsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(overrideLock());
    // An empty folder stays empty here and so removes the override.
    overrideFolder() = withoutTrailingSlash(folder);
}

}  // namespace zorv::documents
