#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "import/zorv_integration/SigPath/PackFolderLists.h"
#include "import/zorv_integration/SigPath/PedalPackFolders.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "tests/support/PackFolderListsScope.h"
#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/TempInstallFolder.h"

namespace zorv::test {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The texts of a JSON array of ids.
inline std::vector<std::string> idsOf(const Json::Value& array) {
    std::vector<std::string> ids;
    for (const Json::Value& id : array)
        ids.push_back(id.asString());
    return ids;
}

inline std::string metaWithId(const std::string& id) { return "{\"id\": \"" + id + "\"}"; }

enum class Marker { none, user, download, userFile, downloadFile };

// A pack folder `parent/name` with the meta.json text (none when empty) and
// a marker entry, as a folder or, as the amp model writes it, a file.
inline fs::path makePack(const fs::path& parent, const std::string& name, const std::string& meta,
                         Marker marker = Marker::none) {
    const fs::path pack = parent / name;
    fs::create_directories(pack);
    if (!meta.empty())
        writeFile(pack / "meta.json", meta);
    switch (marker) {
        case Marker::none:
            break;
        case Marker::user:
            fs::create_directories(pack / "com.quorzen.zorvamp.user");
            break;
        case Marker::download:
            fs::create_directories(pack / "com.quorzen.zorvamp.download");
            break;
        case Marker::userFile:
            writeFile(pack / "com.quorzen.zorvamp.user", "\n");
            break;
        case Marker::downloadFile:
            writeFile(pack / "com.quorzen.zorvamp.download", "\n");
            break;
    }
    return pack;
}

// A documents folder of the test's own, the install folder's factory
// content cleared before and after, and the pack folder lists as the audio
// processor fills them at start-up from the documents folder as it is when
// start() is called.
class PackFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearFactoryContent();
        setPedalPackFolderCache({});
    }
    void TearDown() override {
        lists_.reset();
        clearFactoryContent();
        setPedalPackFolderCache({});
    }

    void start() {
        lists_.reset();
        lists_.emplace(makePackFolderLists(documents_.string(), getHtmlFactoryDefaultAmpsFolder(),
                                           getHtmlFactoryDefaultDistortionsFolder()));
    }

    fs::path documents() const { return documents_.path(); }
    static fs::path html() { return fs::path(TempInstallFolder::path()) / "HTML"; }
    static fs::path factoryAmps() { return html() / "FactoryDefaultAmps"; }
    static fs::path factoryPedals() { return html() / "FactoryDefaultDistortions"; }
    static fs::path factoryLocalPresets() { return html() / "FactoryDefaultLocalPresets"; }
    static fs::path factoryAppModel() { return html() / "defaultAppModel.json"; }

private:
    static void clearFactoryContent() {
        std::error_code ec;
        for (const fs::path& made : {factoryAmps(), factoryPedals(), factoryLocalPresets(), factoryAppModel()})
            fs::remove_all(made, ec);
    }

    TempDocumentsFolder documents_;
    std::optional<PackFolderListsScope> lists_;
};

}  // namespace zorv::test
