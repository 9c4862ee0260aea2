/*
 * Follows a crash address to the module it belongs to. The text of a process's memory map becomes
 * a list of paths with base addresses, the search picks the module for an address from that list,
 * and the file name then tells whether the module is ours. The last test runs all three steps
 * together on a large map.
 */
#include "platform/crash/ModuleMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zorv::crash::FindFaultingModule;
using zorv::crash::IsOwnModule;
using zorv::crash::LoadedModule;
using zorv::crash::parseModuleMap;

TEST(ModuleMap, OwnModulesByFileNameInAnyCase) {
    // Only the file name counts, so a folder called "ZORV FX" does not make other.so ours. The
    // whole name has to fit: "ZORV FX", then optionally "_x64", then optionally ".so". Anything
    // before, between or after these, such as "lib", "_2" or ".bak", makes it foreign.
    const struct {
        std::string path;
        bool own;
    } cases[] = {
        {"/usr/lib/vst3/ZORV FX.vst3/Contents/x86_64-linux/ZORV FX.so", true},
        {"/opt/zorv-fx/ZORV FX", true},
        {"/opt/zorv-fx/zorv fx.so", true},
        {"/opt/zorv-fx/ZORV FX_x64.so", true},
        {"/opt/zorv-fx/zOrV fX_X64", true},
        {"ZORV FX.so", true},
        {"/opt/zorv-fx/ZORV FXtra.so", false},
        {"/opt/zorv-fx/libZORV FX.so", false},
        {"/opt/zorv-fx/ZORV FX.so.bak", false},
        {"/opt/zorv-fx/ZORV FX_x64_2.so", false},
        {"/opt/ZORV FX/other.so", false},
        {"", false},
        {"/opt/ZORV FX" + std::string(300, ' ') + ".so", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOwnModule(c.path), c.own) << c.path;
}

TEST(ModuleMap, ReadsFileModulesWithTheirLowestStart) {
    // Eight lines give three modules. The two mappings of ZORV FX merge into one with the lower
    // start, 0x55d0c3a00000; [heap], [stack], the nameless mapping and the garbage line are
    // skipped; and " (deleted)" is taken off the path.
    const std::string maps =
        "55d0c3a00000-55d0c3a02000 r--p 00000000 08:01 1234                       /opt/zorv fx/ZORV FX\n"
        "55d0c3a02000-55d0c3a08000 r-xp 00002000 08:01 1234                       /opt/zorv fx/ZORV FX\n"
        "55d0c4000000-55d0c4021000 rw-p 00000000 00:00 0                          [heap]\n"
        "7f0000000000-7f0000001000 rw-p 00000000 00:00 0 \n"
        "7f1000000000-7f1000010000 r-xp 00000000 08:01 99                         /tmp/old.so (deleted)\n"
        "garbage line\n"
        "7f2000000000-7f2000010000 r-xp 00000000 08:01 77                         /usr/lib/libc.so.6\n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n";
    const std::vector<LoadedModule> modules = parseModuleMap(maps);
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].path, "/opt/zorv fx/ZORV FX");
    EXPECT_EQ(modules[0].base, 0x55d0c3a00000u);
    EXPECT_EQ(modules[1].path, "/tmp/old.so");
    EXPECT_EQ(modules[2].path, "/usr/lib/libc.so.6");
}

TEST(ModuleMap, TheGreatestBaseStrictlyBelowTheAddressWins) {
    // The bases are out of order, so stopping at the first one below the address would be wrong:
    // for 0x3001 that would give /b instead of /c.
    const std::vector<LoadedModule> modules = {
        {"/b", 0x2000}, {"/a", 0x1000}, {"/c", 0x3000}, {"/c-twin", 0x3000},
    };
    // Only bases are compared, not ends, so even the highest address gets /c. For 0x1000 the
    // lowest base is equal and not below, which leaves no module at all.
    const struct {
        std::uintptr_t address;
        const char* path;  // nullptr: none
    } cases[] = {
        {0x1001, "/a"}, {0x2fff, "/b"}, {0x2000, "/a"},  // a base belongs to the module below it
        {0x3001, "/c"},                                    // the first listed of equal bases
        {0xffffffffffffffffu, "/c"}, {0x1000, nullptr}, {0x10, nullptr},
    };
    for (const auto& c : cases) {
        // The result is an optional; value_or below turns a missing module into an empty path, so
        // the row fails with a message and no empty optional is read.
        const auto found = FindFaultingModule(modules, c.address);
        if (c.path == nullptr)
            EXPECT_FALSE(found.has_value()) << std::hex << c.address;
        else
            EXPECT_EQ(found.value_or(LoadedModule{}).path, c.path) << std::hex << c.address;
    }
    EXPECT_FALSE(FindFaultingModule({}, 0x5000).has_value());
}

// A host loads far more than 128 modules; ours may come last.
TEST(ModuleMap, EveryModuleOfALargeHostIsConsidered) {
    std::string maps;
    char line[160];
    for (int i = 0; i < 600; ++i) {
        // The ranges lie 0x100000 apart, so the last one, i = 599, starts at 0x7f0025700000. That
        // is still below our module at 0x7f9000000000, which therefore has the greatest base under
        // the address looked up.
        std::snprintf(line, sizeof line, "%lx-%lx r-xp 00000000 08:01 %d /usr/lib/host/lib%d.so\n",
                      0x7f0000000000ul + i * 0x100000ul, 0x7f0000000000ul + i * 0x100000ul + 0x1000, i, i);
        maps += line;
    }
    maps += "7f9000000000-7f9000100000 r-xp 00000000 08:01 1 /opt/zorv-fx/ZORV FX.so\n";
    const auto modules = parseModuleMap(maps);
    ASSERT_EQ(modules.size(), 601u);
    const auto found = FindFaultingModule(modules, 0x7f9000000abcu);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, "/opt/zorv-fx/ZORV FX.so");
    EXPECT_TRUE(IsOwnModule(found->path));
}
