// The sub-process's descriptors and the address forms of its start-up.
#include "src/AudioProcessor/Webrunlet/StandardHandles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "src/AudioProcessor/Webrunlet/NativeCallScheme.h"

namespace fs = std::filesystem;
using webrunlet::PipeDirection;
using webrunlet::takeRecordHandle;

// Each refusal must come with its exact reason, and a refused descriptor must stay open: the read
// end is refused twice in the table below and is still taken afterwards.
TEST(RecordHandles, OnlyOpenPipeEndsOfTheRightDirectionAreTaken) {
    zorv::process::PipePair pipe = zorv::process::makePipe();
    const int readFd = pipe.readEnd.fd();
    const int writeFd = pipe.writeEnd.fd();
    // An open descriptor that is no pipe. Together with 9999, which stands for a number that is
    // not open, it shows that both situations give the same reason, "not an open pipe".
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::array<int, 1> reserved = {readFd};
    struct Case {
        std::uint32_t value;
        PipeDirection direction;
        std::span<const int> reserved;
        const char* whyNot;
    };
    // Zero counts as "none given" although it is a valid descriptor number, while 1 and 2 are
    // refused as standard descriptors. 0xFFFFFFF0 does not fit a non-negative int, so it is no
    // descriptor at all. In the last case number and direction are right, and only the reserved
    // list causes the refusal.
    const Case refused[] = {
        {0, PipeDirection::write, {}, "none given"},
        {1, PipeDirection::write, {}, "a standard descriptor"},
        {2, PipeDirection::read, {}, "a standard descriptor"},
        {static_cast<std::uint32_t>(file), PipeDirection::read, {}, "not an open pipe"},
        {9999, PipeDirection::read, {}, "not an open pipe"},
        {0xFFFFFFF0u, PipeDirection::read, {}, "not a descriptor"},
        {static_cast<std::uint32_t>(writeFd), PipeDirection::read, {}, "not the read end of a pipe"},
        {static_cast<std::uint32_t>(readFd), PipeDirection::write, {}, "not the write end of a pipe"},
        {static_cast<std::uint32_t>(readFd), PipeDirection::read, reserved, "a descriptor of the command channel"},
    };
    for (const Case& c : refused) {
        std::string whyNot;
        EXPECT_FALSE(takeRecordHandle(c.value, c.direction, c.reserved, whyNot).valid()) << c.value;
        EXPECT_EQ(whyNot, c.whyNot) << c.value;
    }
    std::string whyNot;
    // release() gives up ownership before the number is handed over. Otherwise two PipeEnd objects
    // would own the same descriptor and both would close it.
    zorv::process::PipeEnd taken = takeRecordHandle(static_cast<std::uint32_t>(pipe.readEnd.release()),
                                                    PipeDirection::read, {}, whyNot);
    EXPECT_EQ(taken.fd(), readFd);
    EXPECT_TRUE(whyNot.empty());
    // The taken end must carry the close-on-exec flag, so that programs started later do not
    // inherit it and keep the pipe open.
    EXPECT_NE(::fcntl(readFd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(file);
}

TEST(StartupText, WorkingFolderIsTakenWholeAndSchemesAreRecognised) {
    // A folder far longer than 260 characters.
    fs::path deep = fs::temp_directory_path() / ("zorv-cwd-" + std::to_string(::getpid()));
    // Eight names of 60 letters each: every single name stays below the usual limit of 255 bytes,
    // and only the whole path gets long.
    for (int i = 0; i < 8; ++i)
        deep /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const fs::path before = fs::current_path();
    fs::current_path(deep);
    const std::string folder = webrunlet::currentWorkingFolder();
    // The old folder is restored before the checks and before the removal, so later tests never
    // run from a deleted working folder.
    fs::current_path(before);
    fs::remove_all(fs::temp_directory_path() / ("zorv-cwd-" + std::to_string(::getpid())));
    EXPECT_EQ(folder, deep.string());
    // The names alone make 8 * 60 = 480 characters; the separators and the temporary folder in
    // front push the path above that.
    EXPECT_GT(folder.size(), 480u);

    for (const char* address : {"file:///x", "http://a", "about:blank", "x-y.z+1:rest"})
        EXPECT_TRUE(webrunlet::hasUriScheme(address)) << address;
    for (const char* address : {"", "/abs/path", "HTML/index.html", "1http://a", ":x", "no scheme: here"})
        EXPECT_FALSE(webrunlet::hasUriScheme(address)) << address;
}

TEST(NativeCallScheme, TheRewriteCarriesTheFrameAndNothingElseParses) {
    namespace scheme = webrunlet::scheme;
    // The values are chosen to break a careless rewrite. The address already holds escapes, so %7B
    // must come back as %7B and not as '{'. The frame address holds "&main=0", which would
    // contradict frameIsMain if it leaked into the outer query. The frame id is 2^64 - 1, the
    // largest 64-bit value.
    const scheme::SchemeCall call{.address = "http://native/Test.Echo?p=%7B%22a%22%3A%22%C3%BC%20%26%22%7D",
                                  .frameAddress = "file:///opt/ZORV%20FX/HTML/index.html?x=1&main=0",
                                  .frameIsMain = true,
                                  .frameId = 18446744073709551615u};
    const std::optional<scheme::SchemeCall> back = scheme::parseSchemeAddress(scheme::schemeAddressOf(call));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->address, call.address);
    EXPECT_EQ(back->frameAddress, call.frameAddress);
    EXPECT_TRUE(back->frameIsMain);
    EXPECT_EQ(back->frameId, call.frameId);

    // The first address lacks the frame, main and id fields. The others have main=2, the broken
    // escape %G1, another host than "call", and an id with a letter after the digit.
    for (const char* forged : {"zorv-native://call/?address=http%3A%2F%2Fnative%2FX", "zorv-native://call/?frame=&main=2&id=1&address=x",
                               "zorv-native://call/?frame=%G1&main=1&id=1&address=x", "zorv-native://other/?frame=&main=1&id=1&address=x",
                               "zorv-native://call/?frame=&main=1&id=1x&address=x"})
        EXPECT_FALSE(scheme::parseSchemeAddress(forged)) << forged;

    // The tag is the first path segment. Its text after ".zorv-frame-" becomes the secret, and the
    // address is put together again without that segment, query included.
    const auto tagged = scheme::splitFrameTag("http://native/.zorv-frame-0123abcd/Test.Echo?p=1");
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->secret, "0123abcd");
    EXPECT_EQ(tagged->address, "http://native/Test.Echo?p=1");
    // Without a tag, or with a tag whose secret is empty, there is no result at all, so a caller
    // never gets an empty secret.
    EXPECT_FALSE(scheme::splitFrameTag("http://native/Test.Echo?p=1"));
    EXPECT_FALSE(scheme::splitFrameTag("http://native/.zorv-frame-/Test.Echo"));
}
