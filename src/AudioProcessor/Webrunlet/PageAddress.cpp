#include "src/AudioProcessor/Webrunlet/PageAddress.h"

#include <algorithm>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PercentEscapes.h"

namespace webrunlet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";

}  // namespace

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    return zorv::pipe::percentEncode(text, alsoKept);
}

std::string fileAddressOf(const fs::path& path) { return std::string(kFileScheme) + percentEncode(path.string(), "/"); }

std::optional<fs::path> pathOfFileAddress(std::string_view address) {
    if (!address.starts_with(kFileScheme))
        return std::nullopt;
    std::string_view rest = address.substr(kFileScheme.size());
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    if (rest.starts_with("localhost/"))
        rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/'))
        return std::nullopt;  // a host of its own, or no path
    // The same escapes as a native-call parameter: "%" and two hex digits.
    const std::string decoded = zorv::pipe::decodeNativeCallParameter(rest);
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    return fs::path(decoded).lexically_normal();
}

std::optional<fs::path> pagePathOf(std::string_view pageAddress) {
    if (pageAddress.starts_with(kFileScheme))
        return pathOfFileAddress(pageAddress);
    const fs::path path{std::string(pageAddress)};
    if (!path.is_absolute())
        return std::nullopt;
    return path.lexically_normal();
}

bool isBelowFolder(const fs::path& path, const fs::path& folderAsGiven) {
    // "/opt/HTML/" names the same folder as "/opt/HTML".
    const fs::path folder = folderAsGiven.has_filename() ? folderAsGiven : folderAsGiven.parent_path();
    auto p = path.begin();
    for (const fs::path& name : folder) {
        if (p == path.end() || *p != name)
            return false;
        ++p;
    }
    bool deeper = false;
    for (; p != path.end(); ++p) {
        if (*p == "..")
            return false;
        deeper = deeper || !p->empty();
    }
    return deeper;
}

}  // namespace webrunlet
