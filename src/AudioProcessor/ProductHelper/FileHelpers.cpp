#include "src/AudioProcessor/ProductHelper/FileHelpers.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace fs = std::filesystem;

namespace {

bool renameWithFlags(const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
}

// Puts the finished copy at the destination. An existing destination is
// exchanged with the copy in one step where the file system can, else moved
// aside first and moved back when the copy cannot take its place; what was
// there before is deleted only once the copy stands.
bool placeCopy(const std::string& copy, const std::string& destination) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(destination, ec)))
        return renameWithFlags(copy, destination, RENAME_NOREPLACE);
    if (renameWithFlags(copy, destination, RENAME_EXCHANGE)) {
        fs::remove_all(copy, ec);  // now the old folder
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const std::string aside = destination + ".old-" + makeUuidString();
    if (!renameWithFlags(destination, aside, RENAME_NOREPLACE))
        return false;
    if (!renameWithFlags(copy, destination, RENAME_NOREPLACE)) {
        renameWithFlags(aside, destination, RENAME_NOREPLACE);
        return false;
    }
    fs::remove_all(aside, ec);
    return true;
}

}  // namespace

bool isPlainPathComponent(std::string_view name) noexcept {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? std::string() : appendPathComponent(folder, name);
}

std::vector<std::string> listSubfolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            names.push_back(it->path().filename().string());
    }
    // char_traits<char> compares as unsigned bytes: the order of memcmp.
    std::sort(names.begin(), names.end());
    return names;
}

bool createFolder(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool copyFileIfPresent(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    std::string bytes;
    return readFileToString(source, bytes) && replaceFileContents(target, bytes);
}

void copyMissingSubfolders(const std::string& source, const std::string& target, bool overwrite) {
    if (!createFolder(target))
        return;
    for (const std::string& name : listSubfolderNames(source)) {
        const std::string destination = appendPathComponent(target, name);
        std::error_code ec;
        if (!overwrite && fs::exists(fs::symlink_status(destination, ec)))
            continue;
        // Copied beside the destination first, on the same file system, so
        // a half-made copy never stands under the module's name.
        const std::string copy = destination + ".tmp-" + makeUuidString();
        fs::copy(appendPathComponent(source, name), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 ec);
        if (ec || !placeCopy(copy, destination)) {
            const std::string reason = ec ? ec.message() : std::string(std::strerror(errno));
            qzLog(__FILE__, __LINE__, "[ERROR] Cannot copy the folder %s to %s: %s", name.c_str(), target.c_str(),
                  reason.c_str());
            fs::remove_all(copy, ec);
        }
    }
}

bool deleteRecursively(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    std::error_code statusError;
    return !fs::exists(fs::symlink_status(path, statusError));
}
