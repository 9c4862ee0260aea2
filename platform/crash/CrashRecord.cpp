/*
 * Reads a crash record back in one pass over its lines, with the current section deciding how a
 * line is taken. A section title switches the state; before the first title lines become keyed
 * values, later ones become addresses or module text. Lines that do not fit are passed over, so a
 * partial record still yields what it holds.
 */
#include "platform/crash/CrashRecord.h"

#include <charconv>

namespace zorv::crash {

namespace {

// The prefix is checked and cut off here because from_chars does not accept it in base 16. "0x1F"
// gives 31; "1F", "0x", "0x1G" and values over 64 bits give none.
std::optional<std::uint64_t> parseHex(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    text.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The registers have a state only so that their lines are skipped and not read as values.
enum class Section { values, registers, backtrace, modules };

}  // namespace

std::string CrashRecord::value(std::string_view key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

std::optional<std::uint64_t> CrashRecord::hexValue(std::string_view key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : parseHex(found->second);
}

CrashRecord parseCrashRecord(std::string_view text) {
    CrashRecord record;
    Section section = Section::values;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // A line cut off by the end of the text (a record whose writing was
        // interrupted) is not trusted: its value or path may be cut short.
        const bool whole = end < text.size();
        // Without the min, a last line with no newline would remove one character more than is
        // left.
        text.remove_prefix(std::min(end + 1, text.size()));

        if (line == record_keys::kRegisters) {
            section = Section::registers;
        } else if (line == record_keys::kBacktrace) {
            section = Section::backtrace;
        } else if (line == record_keys::kModules) {
            section = Section::modules;
        } else if (section == Section::values) {
            // Splits at the first ": ", so a value may contain another. For a repeated key emplace
            // keeps the first value.
            const std::size_t colon = line.find(": ");
            if (colon != std::string_view::npos && colon > 0 && whole)
                record.values.emplace(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
        } else if (section == Section::backtrace) {
            if (const auto address = parseHex(line); address && whole)
                record.backtrace.push_back(static_cast<std::uintptr_t>(*address));
        } else if (section == Section::modules && whole) {
            record.modules.append(line);
            record.modules.push_back('\n');
        }
    }
    return record;
}

}  // namespace zorv::crash
