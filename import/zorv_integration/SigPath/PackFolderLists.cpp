/*
 * Holds the process-wide lists of amp and pedal pack folders and the base names for user packs.
 * fillPackFolderListsOnce builds them from the documents and factory folders; before that the
 * lists are empty and only the initial base names are set. The getters return references into this
 * shared state without a lock, so filling or exchanging must not overlap with reading.
 */
#include "import/zorv_integration/SigPath/PackFolderLists.h"

#include <mutex>
#include <utility>

#include "dsp/framework/ProgramConstants.h"
#include "platform/documents/DocumentsFolder.h"
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"

namespace {

PackFolderLists& processLists() {
    static PackFolderLists lists{
        {}, std::string(zorv::productFolderNameInitial), {}, std::string(zorv::pedalProductFolderKeyInitial)};
    return lists;
}

}  // namespace

PackFolderLists makePackFolderLists(const std::string& documentsFolder, const std::string& factoryAmpFolder,
                                    const std::string& factoryPedalFolder) {
    // The amp product's own folder ("Zorv") and the pedal product's are
    // recognised by the names the rest of the program knows them by.
    const std::string ampProduct(zorv::productFolderName());
    const std::string pedalProduct(zorv::pedalProductFolderKey());

    PackFolderLists lists;
    lists.amps.push_back({factoryAmpFolder, true});
    lists.amps.push_back({zorv::kProductDataFolderName, false});
    lists.userAmpBaseName = zorv::kProductDataFolderName;
    // The folder is looked for only while the lists are built. When it exists it joins the list
    // after the default data folder and also takes over as the user base name.
    if (fileExists(appendPathComponent(documentsFolder, ampProduct))) {
        lists.amps.push_back({ampProduct, false});
        lists.userAmpBaseName = ampProduct;
    }
    lists.pedals.push_back({factoryPedalFolder, true});
    // Unlike the amp name, this is set whether or not the folder exists; only the list entry
    // depends on that.
    lists.userPedalBaseName = pedalProduct;
    if (fileExists(appendPathComponent(documentsFolder, pedalProduct)))
        lists.pedals.push_back({pedalProduct, false});
    return lists;
}

void fillPackFolderListsOnce() {
    static std::once_flag once;
    // Later calls do nothing, even after an exchange, but a build that throws leaves the flag
    // unset and the next call tries again.
    std::call_once(once, [] {
        processLists() = makePackFolderLists(zorv::documents::documentsFolder(), getHtmlFactoryDefaultAmpsFolder(),
                                             getHtmlFactoryDefaultDistortionsFolder());
    });
}

PackFolderLists exchangePackFolderLists(PackFolderLists lists) {
    // After the swap the parameter holds the previous lists, so a caller can pass the result back
    // in to restore them.
    std::swap(processLists(), lists);
    return lists;
}

const std::vector<PackFolderEntry>& ampPackFolderList() { return processLists().amps; }
const std::vector<PackFolderEntry>& pedalPackFolderList() { return processLists().pedals; }
const std::string& userAmpBaseName() { return processLists().userAmpBaseName; }
const std::string& userPedalBaseName() { return processLists().userPedalBaseName; }
