#pragma once

#include <utility>

#include "import/zorv_integration/SigPath/PackFolderLists.h"

namespace zorv::test {

// For its lifetime the process-wide pack folder lists and base names are the
// given ones; the lists they replaced come back when it ends. The program's
// own filling (fillPackFolderListsOnce) stays once per process; this is how a
// test starts "as if" the program had started with a given documents folder:
//
//   PackFolderListsScope lists(makePackFolderLists(documents.string(), factoryAmps, factoryPedals));
class PackFolderListsScope {
public:
    explicit PackFolderListsScope(PackFolderLists lists) : held_(exchangePackFolderLists(std::move(lists))) {}
    ~PackFolderListsScope() { exchangePackFolderLists(std::move(held_)); }
    PackFolderListsScope(const PackFolderListsScope&) = delete;
    PackFolderListsScope& operator=(const PackFolderListsScope&) = delete;

private:
    PackFolderLists held_;
};

}  // namespace zorv::test
