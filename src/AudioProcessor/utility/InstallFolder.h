#pragma once

#include <functional>
#include <mutex>
#include <string>

// The program's main folder: the install folder of the plug-in pack as the
// install setting holds it, else the folder of the module holding this code
// (the plug-in library inside a host), without a trailing '/'. Cached for the
// whole process after the first call.
std::string findPluginPackMainFolder();

// The install folder of the amp product's plug-in pack, else the module's
// folder. Read afresh on every call.
std::string findPackInstallDirectories();

namespace zorv {

// The install setting: one machine-wide JSON object whose keys are the value
// paths the installers write, for example
//   { "Software\\Quorzen\\ZORV FX Plugins Pack (64bit)\\InstallDir": "/opt/zorv-fx" }
// The environment variable ZORV_INSTALL_SETTINGS names another file (for
// development and tests).
inline constexpr const char* kInstallSettingsPath = "/etc/zorv-fx/install.json";
inline constexpr const char* kInstallSettingsVariable = "ZORV_INSTALL_SETTINGS";

inline constexpr const char* kMainFolderKeys[] = {
    "Software\\Wow6432Node\\Quorzen\\ZORV FX Plugins Pack (64bit)\\InstallDir",
    "Software\\Quorzen\\ZORV FX Plugins Pack (64bit)\\InstallDir",
};
inline constexpr const char* kAmpPackKeys[] = {
    "Software\\Wow6432Node\\Quorzen\\ZORV AMP Plugins Pack (64bit)\\InstallDir",
    "Software\\Quorzen\\ZORV AMP Plugins Pack (64bit)\\InstallDir",
    "Software\\Wow6432Node\\Quorzen\\ZORV AMP Plugins Pack (32bit)\\InstallDir",
    "Software\\Quorzen\\ZORV AMP Plugins Pack (32bit)\\InstallDir",
};

// One value of the machine's install setting; empty when the file or the
// key is missing, unreadable or not a text.
std::string readInstallSetting(const std::string& key);
// The same from a given settings file.
std::string readInstallSettingFrom(const std::string& file, const std::string& key);

// The folder of the module (executable or shared library) that holds this
// code, absolute and without a trailing '/'; the executable's folder when the
// module's path is not known; empty, and logged, when neither is.
std::string moduleFolder();

// The two look-ups over a given setting reader and module folder. The
// process-wide one behind the free functions reads the machine's setting.
class InstallFolders {
public:
    using SettingReader = std::function<std::string(const std::string& key)>;
    using FolderFinder = std::function<std::string()>;

    explicit InstallFolders(SettingReader reader, FolderFinder folder = &moduleFolder);

    std::string mainFolder();
    std::string ampPackFolder() const;

private:
    std::string fallBack() const;

    SettingReader reader_;
    FolderFinder folder_;
    std::mutex lock_;
    std::string mainFolder_;
};

InstallFolders& installFolders();

}  // namespace zorv
