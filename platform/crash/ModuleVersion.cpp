/*
 * Finds a module's version by walking ELF notes, whether the bytes are passed in or read from a
 * file. The file route checks the ELF header, goes through the program headers in order and hands
 * note segments to the same walker until one yields a version. A failed open, read or format check
 * ends as an empty optional, which the release test counts as not a release.
 */
#include "platform/crash/ModuleVersion.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace zorv::crash {

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Copies instead of casting, since `at` need not be aligned for a 32-bit load.
std::uint32_t read32(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter.
bool readAt(int fd, void* into, std::size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        // pread may return less than asked, so the loop goes on from where it stopped; 0 means end
        // of file.
        const ssize_t got = ::pread(fd, bytes, size, offset);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Note segments of a module are small; a larger one is not ours to read.
constexpr std::uint64_t kMaxNoteSegment = 1u << 20;

}  // namespace

std::string ModuleVersion::text() const {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

std::optional<ModuleVersion> findVersionNote(const unsigned char* data, std::size_t size) {
    const std::size_t nameSize = std::strlen(kVersionNoteName) + 1;
    std::size_t at = 0;
    // `at` never passes `size`, so the subtractions here and below cannot wrap around.
    while (at <= size && size - at >= 12) {
        const std::uint32_t namesz = read32(data + at);
        const std::uint32_t descsz = read32(data + at + 4);
        const std::uint32_t type = read32(data + at + 8);
        const std::size_t name = at + 12;
        if (align4(namesz) > size - name)
            return std::nullopt;
        // For our note the 5 name bytes, terminator included, take 8: the numbers start 20 bytes
        // after `at` and the note spans 36.
        const std::size_t desc = name + align4(namesz);
        if (align4(descsz) > size - desc)
            return std::nullopt;
        // The length is compared first, so memcmp stays within the name already bounds-checked.
        if (type == kVersionNoteType && namesz == nameSize && std::memcmp(data + name, kVersionNoteName, nameSize) == 0 &&
            descsz == 16) {
            ModuleVersion version;
            for (std::size_t i = 0; i < 4; ++i)
                version.parts[i] = read32(data + desc + 4 * i);
            return version;
        }
        at = desc + align4(descsz);
    }
    return std::nullopt;
}

std::optional<ModuleVersion> readModuleVersion(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<ModuleVersion> found;
    Elf64_Ehdr header{};
    // The entry size must match because the loop below steps by sizeof(Elf64_Phdr).
    if (readAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
        header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (unsigned i = 0; i < header.e_phnum && !found; ++i) {
            Elf64_Phdr segment{};
            if (!readAt(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)))
                break;
            // The size comes from the file, so it is capped before it decides an allocation.
            if (segment.p_type != PT_NOTE || segment.p_filesz > kMaxNoteSegment)
                continue;
            std::vector<unsigned char> notes(segment.p_filesz);
            if (readAt(fd, notes.data(), notes.size(), static_cast<off_t>(segment.p_offset)))
                found = findVersionNote(notes.data(), notes.size());
        }
    }
    ::close(fd);
    return found;
}

bool isReleaseVersion(const std::optional<ModuleVersion>& version) {
    if (!version)
        return false;
    const auto& p = version->parts;
    return !(p[0] == 1 && p[1] == 0 && p[2] == 0);
}

bool HasReleaseVersion(const std::string& path) { return isReleaseVersion(readModuleVersion(path)); }

}  // namespace zorv::crash
