#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// The gear catalogue files of the install folder name and classify the
// installed gear. Gear.cfg is an object keyed by gear id; a member whose
// "StoreCategory" is the text "Amp" is an amp.

// The parsed file (comments allowed), or null when it cannot be read or
// does not parse.
Json::Value readGearCatalogue(const std::string& path);

// The ids that Gear.cfg of the install folder (findPluginPackMainFolder)
// marks as amps, in the catalogue's member order (sorted by name). The file
// is read once per process; a missing or broken file gives no ids.
std::vector<std::string> listCatalogueAmpIds();

namespace zorv {

// <mainFolder>/HTML/Config/Gear.cfg
std::string gearCataloguePath(const std::string& mainFolder);

// The amp ids of a parsed Gear.cfg: members that are objects whose
// "StoreCategory" is the text "Amp". Anything else gives none.
std::vector<std::string> catalogueAmpIds(const Json::Value& catalogue);

// The amp ids of the Gear.cfg under a given main folder, read now.
std::vector<std::string> catalogueAmpIdsIn(const std::string& mainFolder);

// Forgets the process-wide amp list, so the next listCatalogueAmpIds reads
// the file again. For tests.
void resetCatalogueAmpIds();

}  // namespace zorv
