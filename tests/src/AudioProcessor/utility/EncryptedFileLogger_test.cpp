/*
 * Writes log lines through the encrypting logger into a private folder and decrypts the file again
 * with the test key. The file is a plain row of blocks of equal size, so the tests find their way
 * by offset: old content first, then whatever the call under test appended. Opening the log trims
 * it and adds a welcome text, while logging only appends. The remaining tests take away the file,
 * the path or a usable key and check that nothing is written in the wrong place.
 */
#include "src/AudioProcessor/utility/EncryptedFileLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logfile/LogFileTesting.h"

namespace fs = std::filesystem;
using zorv::EncryptedFileLogger;
using zorv::test::decryptWithTestKey;
using zorv::test::readBytes;
using zorv::test::testLogKey;
using zorv::test::writeBytes;

namespace {

constexpr std::size_t kBlock = EncryptedFileLogger::kBlockBytes;
const char* const kName = "ZORV_FX_enc.log";

// A logger writing into a fresh private folder.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override { point(logger); }

    // Opens the folder as a checked PrivateFolder and moves it into the logger, which keeps it
    // from then on together with the file's name.
    void point(EncryptedFileLogger& target) {
        std::string why;
        auto checked = zorv::files::PrivateFolder::open(folder.path(), why);
        ASSERT_TRUE(checked.isOpen()) << why;
        target.setFile(std::move(checked), kName);
    }

    fs::path file() const { return folder.path() / kName; }
    std::string bytes() const { return readBytes(file()); }

    zorv::test::TempFolder folder;
    // Starts without a file, which SetUp gives it. Declared after the folder, so it is destroyed
    // before the folder is removed.
    EncryptedFileLogger logger{testLogKey().publicPem};
};

// 128-byte blocks that do not decrypt, each marked with its index, so a
// trimmed file shows which ones it kept.
std::string markedBlocks(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // Block 452, for example, is "452" followed by dots up to 128 bytes.
        std::string block = std::to_string(i);
        block.resize(kBlock, '.');
        bytes += block;
    }
    return bytes;
}

}  // namespace

TEST_F(LogFile, CutsMessagesIntoBlocksByBytes) {
    // 60 letters of two bytes each make 120 bytes, just above what one block can carry.
    std::string accented;
    for (int i = 0; i < 60; ++i)
        accented += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> chunks;
    };
    // A block of 128 bytes carries at most 117 bytes of text: 118 bytes need two blocks, 234 fill
    // two exactly with no empty third, and an empty message still writes one.
    const std::vector<Case> cases = {
        {"empty", "", {""}},
        {"117 bytes", std::string(117, 'a'), {std::string(117, 'a')}},
        {"118 bytes", std::string(118, 'a'), {std::string(117, 'a'), "a"}},
        {"234 bytes", std::string(234, 'a'), {std::string(117, 'a'), std::string(117, 'a')}},
        // 120 bytes: the cut at 117 falls inside the 59th character.
        {"60 accented letters", accented, {accented.substr(0, 117), accented.substr(117)}},
    };
    for (const auto& c : cases) {
        // The file grows from case to case, so each case looks only at what lies behind the old
        // size.
        const std::size_t before = bytes().size();
        logger.logMessage(juce::String::fromUTF8(c.message.data(), static_cast<int>(c.message.size())));
        const std::string all = bytes();
        ASSERT_EQ(all.size() - before, c.chunks.size() * kBlock) << c.name;
        std::string joined;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const auto block = decryptWithTestKey(all.substr(before + i * kBlock, kBlock));
            EXPECT_TRUE(block.failed.empty()) << c.name;
            EXPECT_EQ(block.text, c.chunks[i]) << c.name << " chunk " << i;
            joined += block.text;
        }
        EXPECT_EQ(joined, c.message) << c.name;
    }
}

TEST_F(LogFile, EqualMessagesGiveDifferentBlocks) {
    logger.logUtf8("same text\n");
    logger.logUtf8("same text\n");
    const std::string all = bytes();
    ASSERT_EQ(all.size(), 2 * kBlock);
    // If equal lines gave equal blocks, repeated messages could be recognised in the file without
    // the key.
    EXPECT_NE(all.substr(0, kBlock), all.substr(kBlock));
    EXPECT_EQ(decryptWithTestKey(all).text, "same text\nsame text\n");
}

TEST_F(LogFile, AMegabyteMessageIsOneContiguousRun) {
    std::string message(1048576, 'x');
    // A changing letter every 1000 bytes, so that lost or swapped blocks would change the text.
    for (std::size_t i = 0; i < message.size(); i += 1000)
        message[i] = static_cast<char>('a' + (i / 1000) % 26);
    logger.logUtf8(message);
    const auto log = decryptWithTestKey(file());
    // 1048576 / 117 is a little over 8962, so the last of the 8963 blocks carries the remaining 22
    // bytes.
    EXPECT_EQ(log.blocks, 8963u);
    EXPECT_TRUE(log.failed.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print two megabyte texts.
    EXPECT_TRUE(log.text == message);
}

TEST_F(LogFile, OpeningTrimsToWholeBlocksThenAppendsTheWelcome) {
    struct Case {
        const char* name;
        std::size_t blocks;
        std::size_t partialBytes;  // a write cut short at the end
        std::size_t firstKept;
    };
    // The newest 2048 whole blocks are kept. Of 2500 the first 2500 - 2048 = 452 go, and a partial
    // block at the end is dropped without counting.
    const Case cases[] = {
        {"2500 blocks", 2500, 0, 452},
        {"exactly 2048 blocks", 2048, 0, 0},
        {"2048 blocks and a partial one", 2048, 50, 0},
        {"2500 blocks and a partial one", 2500, 77, 452},
        {"10 blocks and a partial one", 10, 5, 0},
    };
    for (const auto& c : cases) {
        const std::string old = markedBlocks(c.blocks);
        writeBytes(file(), old + std::string(c.partialBytes, 'p'));
        logger.open();
        const std::string now = bytes();
        const std::size_t kept = (c.blocks - c.firstKept) * kBlock;
        // Must hold before the next lines cut the text at this offset.
        ASSERT_GE(now.size(), kept) << c.name;
        EXPECT_TRUE(now.substr(0, kept) == old.substr(c.firstKept * kBlock)) << c.name;
        // Decryption starts behind the kept blocks, because the marked ones are not real
        // ciphertext and would be reported as failed.
        const auto welcome = decryptWithTestKey(now, kept);
        EXPECT_TRUE(welcome.failed.empty()) << c.name;
        // Had the 50 bytes of a partial block stayed, the welcome would start off the block grid
        // and could not be decrypted.
        EXPECT_EQ(welcome.tailBytes, 0u) << c.name;
        EXPECT_TRUE(zorv::test::isWelcome(welcome.text)) << c.name << ": " << welcome.text;
    }
}

TEST_F(LogFile, OpeningMakesTheFilePrivateAndWritesOnlyBlocks) {
    logger.open();
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // Read and write for the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string all = bytes();
    EXPECT_EQ(all.size() % kBlock, 0u);
    EXPECT_EQ(all.find("Log started"), std::string::npos);
    EXPECT_TRUE(zorv::test::isWelcome(decryptWithTestKey(all).text));
}

TEST_F(LogFile, ATrimThatCannotMakeItsCopyKeepsTheLog) {
    // A folder where the trim's temporary file would go.
    fs::create_directory(folder.path() / ("." + std::string(kName) + "." + std::to_string(::getpid()) + ".trim"));
    // 2500 blocks are above the limit, so opening has to try a trim.
    const std::string old = markedBlocks(2500);
    writeBytes(file(), old);
    logger.open();
    const std::string now = bytes();
    ASSERT_GT(now.size(), old.size());
    // All old blocks are still there, the 452 surplus ones included, and the welcome follows them:
    // a failed trim neither loses the log nor stops the logging.
    EXPECT_TRUE(now.substr(0, old.size()) == old);
    EXPECT_TRUE(zorv::test::isWelcome(decryptWithTestKey(now, old.size()).text));
}

TEST_F(LogFile, AnUnwritablePathLosesTheBlockQuietly) {
    // The log's name taken by a folder, then by a link to a file elsewhere.
    fs::create_directory(file());
    logger.logUtf8("lost\n");
    logger.open();
    EXPECT_TRUE(fs::is_empty(file()));
    fs::remove(file());

    zorv::test::TempFolder elsewhere;
    const fs::path target = elsewhere.path() / "target";
    writeBytes(target, "untouched");
    // The link must not be followed, or log blocks would be appended to a file outside the private
    // folder.
    fs::create_symlink(target, file());
    logger.logUtf8("lost\n");
    logger.open();
    EXPECT_EQ(readBytes(target), "untouched");

    fs::remove(file());
    // The same logger writes again once the name is free, so an earlier failure must not switch it
    // off for good.
    logger.logUtf8("kept\n");
    EXPECT_EQ(decryptWithTestKey(file()).text, "kept\n");
}

TEST_F(LogFile, WithoutAFileNothingIsWritten) {
    logger.clearFile();
    EXPECT_FALSE(logger.hasFile());
    logger.logUtf8("nowhere\n");
    logger.open();
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(LogFile, OnlyA1024BitRsaPublicKeyWritesBlocks) {
    const std::string privatePem = testLogKey().privatePem;
    struct Case {
        const char* name;
        std::string pem;
        bool writes;
    };
    // A 2048-bit key would give blocks of 256 bytes and break the fixed block size. The private
    // key is refused although it belongs to the pair whose public key is accepted.
    const std::vector<Case> cases = {
        {"1024-bit public key", testLogKey().publicPem, true},
        {"garbage", "-----BEGIN PUBLIC KEY-----\nnot base64 at all\n-----END PUBLIC KEY-----\n", false},
        {"empty", "", false},
        {"private key", privatePem, false},
        {"2048-bit public key", zorv::test::makeRsaKeyPair(2048).publicPem, false},
        {"EC public key", zorv::test::makeEcPublicKeyPem(), false},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, so any bytes found later were written with this case's
        // key.
        fs::remove(file());
        EncryptedFileLogger keyed(c.pem);
        // The logger gets a proper file in each case, so only the key decides whether something is
        // written.
        point(keyed);
        EXPECT_EQ(keyed.keyUsable(), c.writes) << c.name;
        keyed.open();
        keyed.logUtf8("a line\n");
        EXPECT_EQ(readBytes(file()).size() > 0, c.writes) << c.name;
    }
}
