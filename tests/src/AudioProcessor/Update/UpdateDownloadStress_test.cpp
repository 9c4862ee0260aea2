// Threads that query a download while it runs, finishes and is stopped,
// as the page's progress queries do. Run under ThreadSanitizer (label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "src/AudioProcessor/Update/UpdateDownloadThread.h"
#include "tests/support/http/LoopbackHttpServer.h"

using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;

namespace {

constexpr std::size_t kSize = 1 << 18;

// Four readers of every query until told to stop; each checks that the
// progress it sees never goes back.
class Readers {
public:
    explicit Readers(const UpdateDownloadThread& thread) {
        for (int i = 0; i < 4; ++i)
            readers_.emplace_back([this, &thread] {
                double last = 0.0;
                while (!done_.load()) {
                    const auto [total, now] = thread.getProgress();
                    if (now < last || (total > 0.0 && now > total))
                        wrong_.store(true);
                    last = now;
                    bool moved = false;
                    juce::String error;
                    thread.getResult(moved, error);
                    thread.getDestinationPath();
                    thread.isThreadRunning();
                    std::this_thread::yield();
                }
            });
    }
    ~Readers() { join(); }

    void join() {
        done_.store(true);
        for (auto& reader : readers_)
            if (reader.joinable())
                reader.join();
    }
    bool sawProgressGoBack() const { return wrong_.load(); }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> wrong_{false};
    std::vector<std::thread> readers_;
};

}  // namespace

TEST(UpdateDownloadStress, QueriesWhileADownloadRunsFinishesAndIsStopped) {
    LoopbackHttpServer server({LoopbackRoute{.path = "/pkg/slow.deb", .size = kSize, .chunkSize = 4096, .delayMs = 2}});
    const std::filesystem::path documents = server.folder() / "Documents";
    UpdateDownloadThread::Seams seams = UpdateDownloadThread::Seams::system();
    seams.documentsFolder = [folder = juce::File(documents.string())] { return folder; };

    for (const bool stopMidway : {false, true}) {
        SCOPED_TRACE(stopMidway ? "stopped" : "finished");
        UpdateDownloadThread thread(juce::String(server.url("/pkg/slow.deb")),
                                    juce::String((server.folder() / "temp_download").string()), seams);
        Readers readers(thread);
        thread.startThread();
        if (stopMidway) {
            while (thread.getProgress().second == 0.0 && thread.isThreadRunning())
                std::this_thread::yield();
            thread.stop();
        } else {
            ASSERT_TRUE(thread.waitForThreadToExit(60000));
        }
        readers.join();
        EXPECT_FALSE(readers.sawProgressGoBack());
        bool moved = false;
        juce::String error;
        thread.getResult(moved, error);
        EXPECT_EQ(moved, !stopMidway) << error;
    }
}
