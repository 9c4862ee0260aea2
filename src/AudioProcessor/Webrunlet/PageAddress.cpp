#include "src/AudioProcessor/Webrunlet/PageAddress.h"

#include <algorithm>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"

namespace webrunlet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";

}  // namespace

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' ||
                          alsoKept.find(ch) != std::string_view::npos;
        if (kept) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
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
