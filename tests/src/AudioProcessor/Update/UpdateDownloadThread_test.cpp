#include "src/AudioProcessor/Update/UpdateDownloadThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/juce/LogCapture.h"

namespace fs = std::filesystem;
using zorv::test::LogCapture;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;

namespace {

constexpr std::size_t kPackageSize = 50000;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string packageBody() { return LoopbackHttpServer::generatedBody(kPackageSize); }

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A loopback server with the package, a documents folder with blanks in
// its path, and a download path, as the update command gives them.
class UpdateDownload : public ::testing::Test {
protected:
    LoopbackHttpServer server{{LoopbackRoute{.path = "/pkg/ZORV-FX-1.0.3.deb", .size = kPackageSize},
                               {.path = "/pkg/", .size = kPackageSize},
                               {.path = "/pkg/missing.deb", .status = 404, .body = "<html>not found</html>"},
                               {.path = "/pkg/stall.deb", .stall = true}}};
    fs::path documents = server.folder() / "My Documents";
    fs::path download = server.folder() / "temp_1234";

    UpdateDownloadThread::Seams seams() const {
        UpdateDownloadThread::Seams seams = UpdateDownloadThread::Seams::system();
        const juce::File folder(documents.string());
        seams.documentsFolder = [folder] { return folder; };
        return seams;
    }

    std::unique_ptr<UpdateDownloadThread> start(const std::string& path, UpdateDownloadThread::Seams with) {
        auto thread = std::make_unique<UpdateDownloadThread>(juce::String(server.url(path)),
                                                             juce::String(download.string()), std::move(with));
        thread->startThread();
        return thread;
    }

    static void finishRun(UpdateDownloadThread& thread) {
        ASSERT_TRUE(thread.waitForThreadToExit(30000)) << "the download did not end";
    }
};

}  // namespace

TEST_F(UpdateDownload, AVerifiedPackageIsMovedAndStartedWithItsPathAsOneArgument) {
    const fs::path record = server.folder() / "installer-arguments.txt";
    std::string verified;
    UpdateDownloadThread::Seams with = seams();
    with.verify = [&](const std::string& path) {
        verified = path;
        return true;
    };
    with.launch = zorv::installer::spawnInstaller(
        {ZORV_TEST_PYTHON, "-c", "import sys; open(sys.argv[1], 'w').write('\\n'.join(sys.argv[2:]))", record.string()});
    auto thread = start("/pkg/ZORV-FX-1.0.3.deb", std::move(with));
    finishRun(*thread);

    bool moved = false;
    juce::String error;
    EXPECT_TRUE(thread->getResult(moved, error));
    EXPECT_TRUE(moved);
    EXPECT_EQ(error, "");
    const std::string destination = (documents / "ZORV-FX-1.0.3.deb").string();
    EXPECT_EQ(thread->getDestinationPath().toStdString(), destination);
    EXPECT_EQ(verified, destination);
    EXPECT_EQ(fileText(destination), packageBody());
    EXPECT_FALSE(fs::exists(download));
    EXPECT_EQ(thread->getProgress(), std::make_pair(double(kPackageSize), double(kPackageSize)));

    for (int i = 0; i < 1000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fileText(record), destination);  // one argument, blanks and all
}

TEST_F(UpdateDownload, AnUnverifiedPackageStaysInTheDocumentsFolderUnstarted) {
    // An older package of the same name is replaced.
    fs::create_directories(documents);
    std::ofstream(documents / "ZORV-FX-1.0.3.deb") << "an older package";
    bool launched = false;
    UpdateDownloadThread::Seams with = seams();  // the system's verifier: refuses
    with.launch = [&](const std::string&) { return launched = true; };
    auto thread = start("/pkg/ZORV-FX-1.0.3.deb", std::move(with));
    finishRun(*thread);

    bool moved = false;
    juce::String error;
    EXPECT_FALSE(thread->getResult(moved, error));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(error.contains("verified")) << error;
    EXPECT_FALSE(launched);
    EXPECT_EQ(fileText(documents / "ZORV-FX-1.0.3.deb"), packageBody());
    EXPECT_EQ(filesIn(documents), std::vector<std::string>{"ZORV-FX-1.0.3.deb"});
}

TEST_F(UpdateDownload, AcrossFileSystemsThePackageIsCopiedAndReplacesTheOldOne) {
    fs::create_directories(documents);
    std::ofstream(documents / "ZORV-FX-1.0.3.deb") << "an older package";
    std::atomic<int> renames = 0;
    UpdateDownloadThread::Seams with = seams();
    with.rename = [&](const char*, const char*) {
        ++renames;
        errno = EXDEV;
        return -1;
    };
    auto thread = start("/pkg/ZORV-FX-1.0.3.deb", std::move(with));
    finishRun(*thread);

    bool moved = false;
    juce::String error;
    thread->getResult(moved, error);
    EXPECT_TRUE(moved);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(fileText(documents / "ZORV-FX-1.0.3.deb"), packageBody());
    EXPECT_EQ(filesIn(documents), std::vector<std::string>{"ZORV-FX-1.0.3.deb"});  // no temporary left
    EXPECT_FALSE(fs::exists(download));
}

TEST_F(UpdateDownload, NoNameOrAFailedDownloadMovesNothing) {
    for (const char* path : {"/pkg/", "/pkg/missing.deb"}) {
        SCOPED_TRACE(path);
        auto thread = start(path, seams());
        finishRun(*thread);
        bool moved = true;
        juce::String error;
        EXPECT_FALSE(thread->getResult(moved, error));
        EXPECT_FALSE(moved);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(thread->getDestinationPath(), "");
        EXPECT_TRUE(filesIn(documents).empty());
        EXPECT_FALSE(fs::exists(download));
    }
}

TEST_F(UpdateDownload, StoppingDuringAStalledTransferEndsItThroughTheAbort) {
    LogCapture log;
    auto thread = start("/pkg/stall.deb", seams());
    ASSERT_TRUE(server.waitForRequests(1));
    // The frame's own stop: without the abort it would kill the thread
    // after this time-out.
    EXPECT_TRUE(thread->stopThread(5000));
    bool moved = true;
    juce::String error;
    EXPECT_FALSE(thread->getResult(moved, error));
    EXPECT_FALSE(moved);
    EXPECT_EQ(error, "the transfer was aborted");
    EXPECT_FALSE(log.contains("killing thread by force"));
    EXPECT_FALSE(fs::exists(download));
}

TEST(UpdatePackageName, OnlyAPlainFileNameOfAnHttpAddress) {
    const struct {
        const char* address;
        const char* name;  // null: none
    } cases[] = {
        {"https://downloads.example.org/zorv/ZORV-FX-1.0.3.deb", "ZORV-FX-1.0.3.deb"},
        {"HTTP://downloads.example.org/p.deb", "p.deb"},
        {"https://downloads.example.org/p.deb?name=../../.bashrc#../x", "p.deb"},
        {"https://downloads.example.org/a%2F..%2Fb.deb", "a%2F..%2Fb.deb"},
        {"https://downloads.example.org/zorv/", nullptr},
        {"https://downloads.example.org", nullptr},
        {"https://downloads.example.org?file=/p.deb", nullptr},
        {"https://downloads.example.org/zorv/..", nullptr},
        {"https://downloads.example.org/zorv/.", nullptr},
        {"https://downloads.example.org/a\\..\\..\\p.deb", nullptr},
        {"https://downloads.example.org/C:p.deb", nullptr},
        {"ftp://downloads.example.org/p.deb", nullptr},
        {"file:///home/user/p.deb", nullptr},
        {"p.deb", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto name = zorv::packageFileName(c.address);
        if (c.name == nullptr)
            EXPECT_FALSE(name) << *name;
        else
            EXPECT_EQ(name.value_or("<none>"), c.name);
    }
    EXPECT_FALSE(zorv::packageFileName(std::string("https://x/p\0.deb", 16)));
}
