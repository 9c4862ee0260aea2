/*
 * Turns the text of /proc/self/maps into a list of modules, finds the one a crash address belongs
 * to, and tells whether a path names one of the program's own. A file is usually mapped in several
 * pieces; parseModuleMap folds them into one entry with the lowest start, and FindFaultingModule
 * goes by those starts alone.
 */
#include "platform/crash/ModuleMap.h"

#include <charconv>

namespace zorv::crash {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::size_t kMaxNameCharacters = 255;

// The next blank-separated field of a line; empty at its end.
std::string_view nextField(std::string_view& line) {
    // The caller's view is moved past the field, so repeated calls walk along the line.
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// Unlike the crash record's numbers, the addresses in the map have no "0x". The whole text must be
// digits: "7f00" is read, "7f00-" is not.
std::optional<std::uintptr_t> hexNumber(std::string_view text) {
    std::uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

std::vector<LoadedModule> parseModuleMap(std::string_view maps) {
    std::vector<LoadedModule> modules;
    while (!maps.empty()) {
        const std::size_t end = std::min(maps.find('\n'), maps.size());
        std::string_view line = maps.substr(0, end);
        maps.remove_prefix(std::min(end + 1, maps.size()));

        const std::string_view range = nextField(line);
        for (int skipped = 0; skipped < 4; ++skipped)  // permissions, offset, device, inode
            nextField(line);
        // The path is taken as the rest of the line, not as a field, because it may contain
        // blanks, as "ZORV FX" does.
        const std::size_t pathStart = line.find_first_not_of(' ');
        if (pathStart == std::string_view::npos)
            continue;
        std::string_view path = line.substr(pathStart);
        // Drops entries such as "[heap]" and "[stack]", which are not files.
        if (path.front() != '/')
            continue;
        // Linux adds this suffix when the file was deleted while mapped; left on, it would spoil
        // the name comparison in IsOwnModule.
        if (path.size() > kDeletedSuffix.size() && path.substr(path.size() - kDeletedSuffix.size()) == kDeletedSuffix)
            path.remove_suffix(kDeletedSuffix.size());
        const std::size_t dash = range.find('-');
        // Without a dash, substr takes the whole range here, and the next line then rejects the
        // entry.
        const auto start = hexNumber(range.substr(0, dash));
        if (dash == std::string_view::npos || !start || !hexNumber(range.substr(dash + 1)))
            continue;

        bool known = false;
        for (LoadedModule& module : modules) {
            if (module.path == path) {
                // Pieces of one file at 0x7000 and 0x5000 end as one module with base 0x5000,
                // whatever their order.
                module.base = std::min(module.base, *start);
                known = true;
                break;
            }
        }
        if (!known)
            modules.push_back({std::string(path), *start});
    }
    return modules;
}

// The highest base strictly below the address wins: with bases 0x1000 and 0x5000, address 0x6000
// gives the second and 0x3000 the first. None is returned when no base lies below.
std::optional<LoadedModule> FindFaultingModule(const std::vector<LoadedModule>& modules, std::uintptr_t address) {
    const LoadedModule* best = nullptr;
    for (const LoadedModule& module : modules) {
        if (module.base < address && (best == nullptr || module.base > best->base))
            best = &module;
    }
    if (best == nullptr)
        return std::nullopt;
    return *best;
}

// The result is a view into the given path and must not outlive its text.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsOwnModule(std::string_view path) {
    std::string_view name = fileNameOf(path);
    if (name.size() > kMaxNameCharacters)
        return false;
    // Cuts at the last dot, so "zorv fx.so" becomes "zorv fx" and matches in any case. A name
    // whose only dot comes first stays whole.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0)
        name = name.substr(0, dot);
    return equalsIgnoringAsciiCase(name, "ZORV FX") || equalsIgnoringAsciiCase(name, "ZORV FX_x64");
}

}  // namespace zorv::crash
