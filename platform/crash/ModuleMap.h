#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The modules of a crashed process as its crash record lists them (a copy
// of /proc/<pid>/maps), and which of them a crash belongs to.
namespace zorv::crash {

struct LoadedModule {
    std::string path;
    std::uintptr_t base = 0;
};

// The file-backed modules of a maps text, in the order first listed, each
// with its lowest start address as its base. Lines that are not whole map
// lines, and anonymous or pseudo mappings ("[stack]"), are skipped.
std::vector<LoadedModule> parseModuleMap(std::string_view maps);

// The module whose base is the greatest one strictly below the address (the
// first listed on equal bases); none when the address is below every base.
// Every module of the list is considered, however many a host has loaded.
std::optional<LoadedModule> FindFaultingModule(const std::vector<LoadedModule>& modules, std::uintptr_t address);

// Whether a module is one of ours: its file name (after the last "/")
// without its extension is "ZORV FX" or "ZORV FX_x64" in any ASCII case.
// Names of 256 characters or more are never ours.
bool IsOwnModule(std::string_view path);

// The file name after the last "/": the whole text when there is none.
std::string_view fileNameOf(std::string_view path);

}  // namespace zorv::crash
