/*
 * Splits text with std::getline: at '/', "a//b" gives "a", "" and "b", while "a/" gives just "a".
 */
#include "import/QzModel/TextParts.h"

#include <sstream>

namespace zorv::models {

std::vector<std::string> splitAsLines(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

}  // namespace zorv::models
