// What a log line costs on the thread that logs it, with the encrypted log
// file open: formatting, one RSA public-key operation and one open, append
// and close per 117 bytes. The file lives in the folder the benchmark runs in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "src/AudioProcessor/utility/EncryptedFileLogger.h"
#include "src/AudioProcessor/utility/LogSink.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "tests/support/logfile/LogFileTesting.h"

namespace {

const std::filesystem::path& benchFolder() {
    static const std::filesystem::path folder = std::filesystem::current_path() / "bench-logfile";
    return folder;
}

// A 100-byte message through qzLog; the formatted line (time, ids, source)
// is about 165 bytes, two blocks.
void BM_QzLogLineToFile(benchmark::State& state) {
    std::filesystem::remove_all(benchFolder());
    zorv::logSink().setKey(zorv::test::testLogKey().publicPem);
    zorv::logSink().attach(benchFolder());
    const std::string message(100, 'm');
    for (auto _ : state)
        qzLog(__FILE__, __LINE__, "%s", message.c_str());
    zorv::logSink().detach();
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(benchFolder());
}
BENCHMARK(BM_QzLogLineToFile)->Unit(benchmark::kMicrosecond);

// One full chunk, one block, straight into the logger.
void BM_LogMessageOneBlock(benchmark::State& state) {
    std::filesystem::remove_all(benchFolder());
    zorv::EncryptedFileLogger logger(zorv::test::testLogKey().publicPem);
    std::string why;
    logger.setFile(zorv::files::PrivateFolder::open(benchFolder(), why), "ZORV_FX_enc.log");
    const juce::String message(std::string(117, 'm'));
    for (auto _ : state)
        logger.logMessage(message);
    state.SetItemsProcessed(state.iterations());
    logger.clearFile();
    std::filesystem::remove_all(benchFolder());
}
BENCHMARK(BM_LogMessageOneBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
