#pragma once

#include <string>
#include <vector>

namespace zorv::models {

// Splits as a line reader with `separator` as the line end would: empty parts
// between two separators remain, a trailing separator adds no part, and the
// empty text gives none. Key paths ("child/key") and the index lists of pedal
// controls ("3,4") are both split this way.
std::vector<std::string> splitAsLines(const std::string& text, char separator);

}  // namespace zorv::models
