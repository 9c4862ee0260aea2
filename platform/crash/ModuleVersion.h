#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The version every module of ours carries in an ELF note, so that a crash
// report can say which build crashed and leave development builds out. The
// note is made by zorv_embed_module_version (cmake/ZorvHelpers.cmake): name
// kVersionNoteName, type kVersionNoteType, four 32-bit numbers
// (major, minor, build, revision), in a loaded PT_NOTE segment.
namespace zorv::crash {

inline constexpr const char* kVersionNoteName = "ZORV";
inline constexpr std::uint32_t kVersionNoteType = 1;

struct ModuleVersion {
    std::array<std::uint32_t, 4> parts{};

    // "%d.%d.%d.%d".
    std::string text() const;
    bool operator==(const ModuleVersion&) const = default;
};

// The version note among the notes of one note area (a PT_NOTE segment's
// bytes); none when it has none or the area is cut short.
std::optional<ModuleVersion> findVersionNote(const unsigned char* data, std::size_t size);

// The version note of an ELF file on disk, read through its program headers;
// none for a file that cannot be read, is not a 64-bit ELF file, or has no note.
std::optional<ModuleVersion> readModuleVersion(const std::string& path);

// A release is every version whose major.minor.build is not 1.0.0; a module
// without a version counts as 1.0.0, so development builds are never reported.
bool isReleaseVersion(const std::optional<ModuleVersion>& version);

// isReleaseVersion of the file's note.
bool HasReleaseVersion(const std::string& path);

}  // namespace zorv::crash
