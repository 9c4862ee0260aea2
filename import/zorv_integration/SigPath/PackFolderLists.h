#pragma once

#include <string>
#include <vector>

// Where amp and pedal packs are looked for: two process-wide ordered lists of
// folders, filled once when the first audio processor is built and never
// changed afterwards (read without a lock).
//
// An absolute entry names a folder by its full path; any other entry names a
// product whose packs lie in Documents/<entry>/GlobalPresets.
struct PackFolderEntry {
    std::string text;
    bool absolute = false;

    bool operator==(const PackFolderEntry&) const = default;
};

struct PackFolderLists {
    // The factory amp folder (absolute), "ZORV_FX", then "Zorv" only when
    // Documents/Zorv exists.
    std::vector<PackFolderEntry> amps;
    // Where the user's own amps go: "ZORV_FX", or "Zorv" when that folder
    // exists.
    std::string userAmpBaseName;
    // The factory pedal folder (absolute), then "ZORV_Pedal" only when
    // Documents/ZORV_Pedal exists.
    std::vector<PackFolderEntry> pedals;
    std::string userPedalBaseName;
};

// The lists for a documents folder, looking at the folders there now.
PackFolderLists makePackFolderLists(const std::string& documentsFolder, const std::string& factoryAmpFolder,
                                    const std::string& factoryPedalFolder);

// Fills the process-wide lists from the documents folder and the install
// folder of the moment. Only the first call does anything, also when several
// threads call at once (the others wait until it is done).
void fillPackFolderListsOnce();

// Puts the given lists in place of the process-wide ones and answers the
// lists they replace. For tests only (tests/support/PackFolderListsScope.h):
// the program fills the lists once and never changes them while it runs.
PackFolderLists exchangePackFolderLists(PackFolderLists lists);

// The process-wide lists: empty, and the base names "Zorv" and "ZORV_Pedal",
// until filled.
const std::vector<PackFolderEntry>& ampPackFolderList();
const std::vector<PackFolderEntry>& pedalPackFolderList();
const std::string& userAmpBaseName();
const std::string& userPedalBaseName();
