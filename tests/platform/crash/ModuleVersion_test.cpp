/*
 * Covers the version note a module carries: the rule that tells a release from a development
 * version, the search for the note in a block of memory, and the reading of it from a file. The
 * memory tests build their notes byte by byte with appendNote; the file tests use the running
 * program, the C library and damaged files. A note or file that is missing, cut or malformed gives
 * no version, and no version counts as no release.
 */
#include "platform/crash/ModuleVersion.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using zorv::crash::findVersionNote;
using zorv::crash::HasReleaseVersion;
using zorv::crash::isReleaseVersion;
using zorv::crash::ModuleVersion;
using zorv::crash::readModuleVersion;

namespace fs = std::filesystem;

namespace {

// Copies the value in the machine's own byte order, which is also how a module built for this
// machine stores its note words.
void append32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    unsigned char raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// One note: sizes, type, the name padded to 4, the description padded to 4.
void appendNote(std::vector<unsigned char>& bytes, const char* name, std::uint32_t type,
                const std::vector<std::uint32_t>& words) {
    // The size includes the closing zero, as ELF notes require: "ZORV" is stored as 5.
    const std::size_t nameSize = std::strlen(name) + 1;
    append32(bytes, static_cast<std::uint32_t>(nameSize));
    append32(bytes, static_cast<std::uint32_t>(words.size() * 4));
    append32(bytes, type);
    bytes.insert(bytes.end(), name, name + nameSize);
    // Rounds the size of the whole block, which pads the name correctly only because each note
    // starts at a multiple of 4. For "ZORV" in the first note, 12 + 5 = 17 bytes would become 20.
    // The description is made of 4-byte words and needs no padding.
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
    for (std::uint32_t word : words)
        append32(bytes, word);
}

// Gives the path of the loaded file that contains the symbol, or an empty string if the loader
// knows none.
std::string libraryOf(const void* symbol) {
    Dl_info info{};
    return ::dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

}  // namespace

TEST(ModuleVersion, ReleaseUnlessMajorMinorBuildIsOneZeroZero) {
    const struct {
        std::optional<ModuleVersion> version;
        bool release;
    } cases[] = {
        {std::nullopt, false},
        {ModuleVersion{{1, 0, 0, 7}}, false},
        {ModuleVersion{{1, 0, 0, 0}}, false},
        {ModuleVersion{{1, 0, 2, 0}}, true},
        {ModuleVersion{{1, 1, 0, 0}}, true},
        {ModuleVersion{{2, 0, 0, 0}}, true},
        {ModuleVersion{{0, 0, 0, 0}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReleaseVersion(c.version), c.release) << (c.version ? c.version->text() : "none");
    EXPECT_EQ((ModuleVersion{{1, 0, 2, 65535}}.text()), "1.0.2.65535");
}

TEST(ModuleVersion, FindsItsNoteAmongOthersAndRefusesCutNotes) {
    // Name and type must both match, so the search has to step over three notes, padding included,
    // before it reaches the right one.
    std::vector<unsigned char> area;
    appendNote(area, "GNU", 3, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555});
    appendNote(area, "ZORV", 2, {9, 9, 9, 9});  // another type of ours
    appendNote(area, "ZORVX", 1, {8, 8, 8, 8});
    appendNote(area, "ZORV", 1, {1, 0, 2, 3});
    const auto found = findVersionNote(area.data(), area.size());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text(), "1.0.2.3");

    // The cuts leave the last note one byte short, leave it without its description, stop inside
    // the first 12-byte header, and leave nothing.
    for (std::size_t cut : {area.size() - 1, area.size() - 16, std::size_t{11}, std::size_t{0}})
        EXPECT_FALSE(findVersionNote(area.data(), cut).has_value()) << cut;

    // Three words make 12 bytes of description where a version takes 16.
    std::vector<unsigned char> wrongSize;
    appendNote(wrongSize, "ZORV", 1, {1, 0, 2});
    EXPECT_FALSE(findVersionNote(wrongSize.data(), wrongSize.size()).has_value());
    // Added up in 32 bits, 12 + 0xFFFFFFF0 + 16 wraps round to 12, exactly the size of this block.
    // A bounds check done that way would pass and the read would run far outside.
    std::vector<unsigned char> hugeName;
    append32(hugeName, 0xFFFFFFF0u);
    append32(hugeName, 16);
    append32(hugeName, 1);
    EXPECT_FALSE(findVersionNote(hugeName.data(), hugeName.size()).has_value());
}

// This test program carries the note 1.0.2.7 (its CMakeLists.txt).
TEST(ModuleVersion, ReadsTheNoteOfAFileOnDisk) {
    const auto own = readModuleVersion("/proc/self/exe");
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->text(), "1.0.2.7");
    EXPECT_TRUE(HasReleaseVersion("/proc/self/exe"));

    // The C library has no note of ours: it counts as 1.0.0.
    const std::string libc = libraryOf(reinterpret_cast<void*>(&::strlen));
    // Without a path the two checks below would pass without having looked at the C library.
    ASSERT_FALSE(libc.empty());
    EXPECT_FALSE(readModuleVersion(libc).has_value());
    EXPECT_FALSE(HasReleaseVersion(libc));
}

TEST(ModuleVersion, FilesThatAreNotWholeModulesHaveNoVersion) {
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("zorv-module-version-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ifstream self("/proc/self/exe", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    // Makes sure that the prefixes of 64 and 100 bytes below really are cut files.
    ASSERT_GT(image.size(), 4096u);
    // A 64-bit ELF header takes 64 bytes and a segment entry 56, so with the table right behind
    // the header, 100 bytes end inside its first entry.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "not an ELF file at all, but long enough to hold a header of one......"},
        {"header-only", image.substr(0, 64)},
        {"cut-in-the-segment-table", image.substr(0, 100)},
    };
    for (const auto& c : cases) {
        // The unnamed stream is closed at the end of this statement, so the content is on file
        // before it is read.
        std::ofstream(folder / c.name, std::ios::binary) << c.content;
        EXPECT_FALSE(readModuleVersion((folder / c.name).string()).has_value()) << c.name;
    }
    EXPECT_FALSE(readModuleVersion((folder / "missing").string()).has_value());
    EXPECT_FALSE(readModuleVersion(folder.string()).has_value());  // a folder
    fs::remove_all(folder);
}
