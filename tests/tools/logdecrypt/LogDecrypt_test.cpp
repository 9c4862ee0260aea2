/*
 * Checks log decryption twice over, by calling `decryptLog` directly and by running the built
 * program through a shell. The logs come from the real `EncryptedFileLogger`, written with the
 * public half of a shared test key and read with the private half, so writer and reader are tested
 * against each other. Blocks decrypt independently, which is why damage to one must leave the text
 * around it intact.
 */
#include "tools/logdecrypt/LogDecrypt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "src/AudioProcessor/utility/EncryptedFileLogger.h"
#include "tests/support/logfile/LogFileTesting.h"

namespace fs = std::filesystem;
using zorv::logdecrypt::decryptLog;
using zorv::test::testLogKey;

namespace {

// Three lines of two, one and two blocks, as the log file writes them.
std::string threeLines(const zorv::test::TempFolder& folder) {
    // The lines are 151, 6 and 201 bytes with their newlines, hence five blocks. The file is read
    // while the logger still exists, so this relies on each line having reached the file when
    // `logUtf8` returns.
    zorv::EncryptedFileLogger logger(testLogKey().publicPem);
    std::string why;
    logger.setFile(zorv::files::PrivateFolder::open(folder.path(), why), "log");
    logger.logUtf8(std::string(150, 'a') + "\n");
    logger.logUtf8("short\n");
    logger.logUtf8(std::string(200, 'c') + "\n");
    return zorv::test::readBytes(folder.path() / "log");
}

}  // namespace

TEST(LogDecrypt, MarksADamagedBlockAndAPartialTailAndGoesOn) {
    zorv::test::TempFolder folder;
    std::string bytes = threeLines(folder);
    // Fixes the layout that the byte offsets below rely on: blocks 0 and 1 hold the first line, 2
    // the second, 3 and 4 the third.
    ASSERT_EQ(bytes.size(), 5 * zorv::logdecrypt::kBlockBytes);
    EXPECT_EQ(decryptLog(bytes, testLogKey().privatePem).text,
              std::string(150, 'a') + "\nshort\n" + std::string(200, 'c') + "\n");

    // Flips one bit at byte 261, inside the block that starts at 256. That is enough to lose the
    // whole block, so its mark replaces the line together with its newline.
    bytes[2 * 128 + 5] ^= 0x40;  // block 2: "short\n"
    // 37 bytes are less than a block: they count as the tail and not as a sixth or failed block.
    bytes += std::string(37, 'z');
    const auto log = decryptLog(bytes, testLogKey().privatePem);
    EXPECT_TRUE(log.keyRead);
    EXPECT_EQ(log.blocks, 5u);
    EXPECT_EQ(log.failed, std::vector<std::size_t>{2});
    EXPECT_EQ(log.tailBytes, 37u);
    EXPECT_EQ(log.text, std::string(150, 'a') + "\n" + zorv::logdecrypt::failedBlockMark(2) +
                            std::string(200, 'c') + "\n" + zorv::logdecrypt::partialTailMark(37));
    EXPECT_NE(log.text.find("block 2"), std::string::npos);
}

TEST(LogDecrypt, WantsAnRsaPrivateKey) {
    // The input is one full block each time, so the key is what gets refused. A public key is
    // valid PEM but cannot decrypt.
    for (const std::string& key : {std::string(), std::string("garbage"), testLogKey().publicPem})
        EXPECT_FALSE(decryptLog(std::string(128, 'x'), key).keyRead);
    // Another pair's key reads, but no block decrypts.
    const auto other = decryptLog(std::string(256, 'x'), zorv::test::makeRsaKeyPair(1024).privatePem);
    // A 1024-bit key matches the 128-byte blocks, so 256 bytes are two blocks, and both are listed
    // as failed.
    EXPECT_TRUE(other.keyRead);
    EXPECT_EQ(other.failed.size(), 2u);
}

TEST(LogDecrypt, TheProgramPrintsTheTextAndSaysWhatIsDamaged) {
    zorv::test::TempFolder folder;
    const fs::path log = folder.path() / "ZORV_FX_enc.log";
    const fs::path key = folder.path() / "private.pem";
    zorv::test::writeBytes(log, threeLines(folder) + "tail");
    zorv::test::writeBytes(key, testLogKey().privatePem);

    struct Run {
        std::string out;
        int status;
    };
    // Standard error is merged into the captured text, so messages and log text arrive in one
    // string. The shell splits the arguments at blanks, so the paths must not contain any.
    const auto run = [](const std::string& arguments) {
        Run result{"", -1};
        FILE* pipe = ::popen((std::string(ZORV_LOGDECRYPT) + " " + arguments + " 2>&1").c_str(), "r");
        if (pipe == nullptr)
            return result;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int status = ::pclose(pipe);
        // `pclose` gives a wait status, whose exit code means something only after a normal exit.
        // A signal, like a failed `popen`, yields -1, which matches none of the expected codes.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    };
    const Run damaged = run(log.string() + " " + key.string());
    // Damage gives status 1 but the readable text is still printed; the runs below, which have no
    // usable key, give 2.
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.out.starts_with(std::string(150, 'a') + "\nshort\n")) << damaged.out;
    EXPECT_NE(damaged.out.find("partial block of 4 bytes"), std::string::npos) << damaged.out;

    EXPECT_EQ(run(log.string()).status, 2);
    EXPECT_EQ(run(log.string() + " " + (folder.path() / "missing.pem").string()).status, 2);
    EXPECT_EQ(run(log.string() + " " + log.string()).status, 2);  // not a key
}
