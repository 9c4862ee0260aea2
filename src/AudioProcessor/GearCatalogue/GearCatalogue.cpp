/*
 * Finds the names of the amps in the gear catalogue, a JSON file below the main folder. The file
 * is read into a JSON value, the members of the right category are picked from it, and
 * listCatalogueAmpIds keeps the result for the whole process. Later calls do not touch the file
 * until resetCatalogueAmpIds empties the cache.
 */
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"

#include <json/reader.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "src/AudioProcessor/utility/InstallFolder.h"

// Every failure, be it a missing file, a read error or bad JSON, answers the null value, which
// catalogueAmpIds turns into an empty list.
Json::Value readGearCatalogue(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Json::Value();
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return Json::Value();
    const std::string content = text.str();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(content.data(), content.data() + content.size(), &root, &errors))
            return Json::Value();
    } catch (const std::exception&) {
        // A file nested beyond the reader's depth limit.
        return Json::Value();
    }
    return root;
}

namespace zorv {

namespace {
struct AmpIdCache {
    std::mutex lock;
    std::optional<std::vector<std::string>> ids;
};

AmpIdCache& ampIdCache() {
    // Never destroyed: decorators may be built while the program shuts down.
    static AmpIdCache* const cache = new AmpIdCache;
    return *cache;
}
}  // namespace

std::string gearCataloguePath(const std::string& mainFolder) { return mainFolder + "/HTML/Config/Gear.cfg"; }

std::vector<std::string> catalogueAmpIds(const Json::Value& catalogue) {
    std::vector<std::string> ids;
    if (!catalogue.isObject())
        return ids;
    for (const std::string& name : catalogue.getMemberNames()) {
        const Json::Value& member = catalogue[name];
        if (!member.isObject())
            continue;
        // A missing key reads as the null value on a const object, so such a member just fails the
        // string test. The comparison is exact: "amp" does not count.
        const Json::Value& category = member["StoreCategory"];
        if (category.isString() && category.asString() == "Amp")
            ids.push_back(name);
    }
    return ids;
}

std::vector<std::string> catalogueAmpIdsIn(const std::string& mainFolder) {
    return catalogueAmpIds(readGearCatalogue(gearCataloguePath(mainFolder)));
}

void resetCatalogueAmpIds() {
    AmpIdCache& cache = ampIdCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.ids.reset();
}

}  // namespace zorv

std::vector<std::string> listCatalogueAmpIds() {
    zorv::AmpIdCache& cache = zorv::ampIdCache();
    // Held while the file is read, so threads that ask at the same time cause one read.
    std::lock_guard<std::mutex> hold(cache.lock);
    // An empty list counts as filled: after a failed read the answer stays empty until the reset.
    if (!cache.ids)
        cache.ids = zorv::catalogueAmpIdsIn(findPluginPackMainFolder());
    // The copy is made before the lock is released, so a later reset does not affect the caller's
    // list.
    return *cache.ids;
}
