/*
 * Builds the version and build texts by passing the embedded stamp to pure functions, so those can
 * be run with other values, and holds two small wide-string helpers.
 */
#include "src/AudioProcessor/utility/BuildInfo.h"

#include <cstdint>

std::string getModuleVersionString() { return zorv::moduleVersionString(zorv::embeddedVersion()); }

std::string getBuildInfoString() {
    return zorv::buildInfoString(getModuleVersionString(), zorv::sourceRevision(), zorv::buildTime(),
                                 zorv::buildDate());
}

void ensureTrailingBackslash(std::wstring& path) {
    if (path.empty() || path.back() != L'/')
        path += L'/';
}

std::wstring copyStringRange(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        // The signed step fixes the result whether plain char is signed or not. The unsigned
        // 16-bit step then stops the sign from filling a wider wchar_t: 0xE9 becomes -23, then
        // 0xFFE9, not 0xFFFFFFE9.
        const auto narrow = static_cast<std::int16_t>(static_cast<signed char>(c));
        out += static_cast<wchar_t>(static_cast<std::uint16_t>(narrow));
    }
    return out;
}

namespace zorv {

std::string moduleVersionString(std::string_view version) {
    // Without a version the fixed text is returned whole, with no ".Release" added.
    if (version.empty())
        return "1.0.0.NoVer";
    std::string out(version);
    out += ".Release";
    return out;
}

std::string buildInfoString(std::string_view moduleVersion, std::string_view revision,
                            std::string_view time, std::string_view date) {
    std::string out = "\nZorv Plugin version ";
    out += moduleVersion;
    out += "commit: ";
    out += revision;
    out += "\nBuilt at ";
    out += time;
    out += ' ';
    out += date;
    out += '\t';
    return out;
}

}  // namespace zorv
