// What the web view's pipe thread spends on one native call between the
// pipe frames: the parameter parsed, the command found and run, the answer
// written as styled text. The pipe round trip itself is bench_pipes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/support/juce/MessageLoopThread.h"

namespace {

class BenchHandler : public NativeCommandHandler {
public:
    BenchHandler() {
        // Reads a preset's ids and answers a result object, as most commands do.
        commandMap_.emplace("SelectPreset", [](NativeContext& context) {
            const int bank = zorv::native::readInt(context.parameter, "bank_id");
            const int preset = zorv::native::readInt(context.parameter, "preset_id");
            Json::Value answer(Json::objectValue);
            answer["result"] = bank >= 0 && preset >= 0 ? 1 : -1;
            context.result = answer;
        });
    }
};

std::unique_ptr<NativeCommandDispatch> makeDispatch() {
    auto dispatch = std::make_unique<NativeCommandDispatch>(nullptr, nullptr);
    dispatch->registerHandler("VeskPresets", std::make_unique<BenchHandler>());
    dispatch->registerHandler("Window", std::make_unique<BenchHandler>());
    return dispatch;
}

// {"bank_id":3,"preset_id":12,"name":"…"} padded with the name to `size` bytes.
std::string presetParameter(std::size_t size) {
    const std::string head = "{\"bank_id\":3,\"preset_id\":12,\"name\":\"";
    const std::string tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'n') + tail;
}

// The same ids with a list of numbers, as a saved preset's values come.
std::string largeParameter(std::size_t size) {
    std::string text = "{\"bank_id\":3,\"preset_id\":12,\"values\":[0.125";
    while (text.size() + 8 < size)
        text += ",0.34375";
    return text + "]}";
}

void run(benchmark::State& state, const char* name, const std::string& parameter) {
    auto dispatch = makeDispatch();
    for (auto _ : state)
        benchmark::DoNotOptimize(dispatch->handleNativeCommand(name, parameter));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(parameter.size()));
}

void BM_RegisteredCommand100Bytes(benchmark::State& state) {
    run(state, "VeskPresets.SelectPreset", presetParameter(100));
}

void BM_UnknownName(benchmark::State& state) { run(state, "VeskPresets.NoSuchCommand", presetParameter(100)); }

void BM_RegisteredCommand64KiB(benchmark::State& state) {
    run(state, "VeskPresets.SelectPreset", largeParameter(64 * 1024));
}

// 64 KiB in one text member, as a file's Base64 content comes.
void BM_RegisteredCommand64KiBText(benchmark::State& state) {
    run(state, "VeskPresets.SelectPreset", presetParameter(64 * 1024));
}

// The same small command, handed to a running message loop and waited for.
void BM_MessageThreadHandOff(benchmark::State& state) {
    zorv::test::MessageLoopThread loop;
    run(state, "Window.SelectPreset", presetParameter(100));
}

}  // namespace

BENCHMARK(BM_RegisteredCommand100Bytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnknownName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegisteredCommand64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegisteredCommand64KiBText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageThreadHandOff)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
