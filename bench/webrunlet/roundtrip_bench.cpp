// One native call of the page through the real program and back: the page
// asks "http://native/Test.Ping", the engine hands it to the native-call
// worker, the pipes carry it to the web view host's delegate and its reply
// back to the page. The page times a batch of calls itself (performance.now)
// and its time is the iteration's; the time of one call is "us_per_call"
// (microseconds). Needs the display fixture; without
// a display it reports an error and measures nothing.
#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "src/AudioProcessor/CefIntegration/CefWebview.h"
#include "src/AudioProcessor/Webrunlet/PageAddress.h"
#include "tests/support/display/DisplayFixture.h"
#include "tests/support/testpage/TestPageInstall.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBatch = 50;

class Silent : public juce::Logger {
    void logMessage(const juce::String&) override {}
};

// Answers the pings, keeps the page's reports and its load notice.
class Delegate : public IWebviewDelegate {
public:
    std::string handleNativeCommand(const std::string& name, const std::string& argument) override {
        if (name == "Test.Report") {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(argument);
            changed_.notify_all();
        }
        return "{}";
    }
    void onWebviewEvent(IWebview*, const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        loaded_ = true;
        changed_.notify_all();
    }
    bool waitForLoad() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return loaded_; });
    }
    // The next report after the ones seen so far.
    std::optional<std::string> nextReport(std::size_t seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return reports_.size() > seen; }))
            return std::nullopt;
        return reports_[seen];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
    bool loaded_ = false;
};

struct RealPage {
    RealPage() {
        juce::Logger::setCurrentLogger(&silent);
        if (!zorv::test::useFixtureDisplay())
            return;
        folder = fs::temp_directory_path() / ("zorv-bench-webrunlet-" + std::to_string(::getpid()));
        zorv::test::installWebrunletWithTestPage(folder);
        CefWebview::Settings settings;
        settings.mainFolder = [this] { return folder.string(); };
        view = std::make_unique<CefWebview>(std::move(settings));
        view->setDelegate(&delegate);
        view->create(nullptr, (folder / "HTML" / "index.html").string(), false);
        ready = delegate.waitForLoad();
    }
    ~RealPage() {
        if (view)
            view->Stop();
        view.reset();
        juce::Logger::setCurrentLogger(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    Silent silent;
    fs::path folder;
    Delegate delegate;
    std::unique_ptr<CefWebview> view;
    bool ready = false;
    std::size_t reports = 0;
};

void BM_NativeCallRoundTripThroughTheProgram(benchmark::State& state) {
    static RealPage page;
    if (!page.ready) {
        state.SkipWithError("no display, or the page did not load");
        return;
    }
    double totalMilliseconds = 0.0;
    for (auto _ : state) {
        page.view->evaluateJavaScript("Test.bench(" + std::to_string(kBatch) + ")");
        const std::optional<std::string> report = page.delegate.nextReport(page.reports++);
        if (!report) {
            state.SkipWithError("the page did not report");
            return;
        }
        const std::size_t at = report->find("\"milliseconds\":");
        const double milliseconds = at == std::string::npos ? 0.0 : std::stod(report->substr(at + 15));
        // The iteration is the whole batch, so that the library sizes the
        // run by the time it really takes; the time of one call is a counter.
        state.SetIterationTime(milliseconds / 1000.0);
        totalMilliseconds += milliseconds;
    }
    state.counters["calls"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch));
    if (state.iterations() > 0)
        state.counters["us_per_call"] = totalMilliseconds * 1000.0 / static_cast<double>(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_NativeCallRoundTripThroughTheProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
