#include "src/AudioProcessor/utility/InstallFolder.h"

#include <dlfcn.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/AudioProcessor/utility/QzLog.h"

namespace fs = std::filesystem;

namespace zorv {

namespace {
// An object of this module; its address names the module to dladdr.
const char moduleAnchor = 0;

std::string existingAbsolute(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (ec || !fs::is_regular_file(absolute, ec))
        return {};
    return absolute.string();
}

std::string modulePath() {
    Dl_info info{};
    // A bare name means the executable was found through PATH: dladdr then
    // only knows argv[0], which says nothing about the folder.
    if (::dladdr(&moduleAnchor, &info) != 0 && info.dli_fname != nullptr &&
        std::string_view(info.dli_fname).find('/') != std::string_view::npos) {
        if (std::string path = existingAbsolute(info.dli_fname); !path.empty())
            return path;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : existingAbsolute(exe);
}
}  // namespace

std::string readInstallSettingFrom(const std::string& file, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject())
        return {};
    const Json::Value& value = root[key];
    return value.isString() ? value.asString() : std::string();
}

std::string readInstallSetting(const std::string& key) {
    const char* overridden = std::getenv(kInstallSettingsVariable);
    return readInstallSettingFrom(overridden && *overridden ? overridden : kInstallSettingsPath, key);
}

std::string moduleFolder() {
    const std::string path = modulePath();
    if (path.empty()) {
        qzLog(__FILE__, __LINE__, "cannot find the module's folder");
        return {};
    }
    std::string folder = fs::path(path).parent_path().string();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

InstallFolders::InstallFolders(SettingReader reader, FolderFinder folder)
    : reader_(std::move(reader)), folder_(std::move(folder)) {}

std::string InstallFolders::fallBack() const {
    qzLog(__FILE__, __LINE__, "fall back");
    return folder_();
}

std::string InstallFolders::mainFolder() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!mainFolder_.empty())
        return mainFolder_;
    for (const char* key : kMainFolderKeys) {
        mainFolder_ = reader_(key);
        if (!mainFolder_.empty())
            break;
    }
    qzLog(__FILE__, __LINE__, "get mainFolder from reg:%s", mainFolder_.c_str());
    if (mainFolder_.empty())
        mainFolder_ = fallBack();
    return mainFolder_;
}

std::string InstallFolders::ampPackFolder() const {
    std::string folder;
    for (const char* key : kAmpPackKeys) {
        folder = reader_(key);
        if (!folder.empty())
            break;
    }
    qzLog(__FILE__, __LINE__, "get mainFolder from reg:%s", folder.c_str());
    if (folder.empty())
        folder = fallBack();
    return folder;
}

InstallFolders& installFolders() {
    // Never destroyed: host threads may still ask while the library unloads.
    static InstallFolders* const folders = new InstallFolders(&readInstallSetting);
    return *folders;
}

}  // namespace zorv

std::string findPluginPackMainFolder() { return zorv::installFolders().mainFolder(); }

std::string findPackInstallDirectories() { return zorv::installFolders().ampPackFolder(); }
