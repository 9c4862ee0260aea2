// Every registered effect, created by id as the signal path holds it, at
// 48 kHz on the shared guitar-like load, per block size. Reports CPU time per
// sample (per frame for a stereo effect, per instance for a mono one) and the
// share of one core that real time at 48 kHz takes.
//
//   bench_fx [--ids=ID,ID...] [--fx=ID:INDEX=VALUE,...]... [--sizes=N,N...] [benchmark flags]
//
// --fx (repeatable, the render tool's form) runs an effect with parameters
// set before it is switched on. Defaults: every registered id when neither
// --ids nor --fx is given, blocks of 64 and 512. The names read
// "fx/<id>/<block>" and "fx/<id>:<settings>/<block>", so --benchmark_filter
// picks among them too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"

namespace {

constexpr const char* kPerSample = "time/sample";

void runEffect(benchmark::State& state, const zorv::fxload::EffectRequest& request, int32_t frames) {
    zorv::fxload::LoadRig rig(request, frames);
    ScopedDenormalGuard denormals;
    zorv::realtime::ScopedAudioThreadMark audioThread;
    rig.warm();
    for (auto _ : state) {
        rig.run();
        benchmark::DoNotOptimize(rig.output(0));
        benchmark::ClobberMemory();
    }
    state.counters[kPerSample] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The console output with the share of a core in each line's label.
class CoreShareReporter : public benchmark::ConsoleReporter {
public:
    explicit CoreShareReporter(OutputOptions options) : benchmark::ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> labelled = runs;
        for (Run& run : labelled) {
            const auto it = run.counters.find(kPerSample);
            // The coefficient of variation is a ratio, not a time.
            if (it == run.counters.end() ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::kPercentage))
                continue;
            // Seconds per sample × samples per second of real time.
            const double share = it->second.value * zorv::fxload::kLoadRate * 100.0;
            char text[64];
            std::snprintf(text, sizeof text, "%.3f %% of a core", share);
            run.report_label = text;
        }
        benchmark::ConsoleReporter::ReportRuns(labelled);
    }
};

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        items.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

bool parseSize(const std::string& text, int32_t& size) {
    long value = 0;
    if (!zorv::fxload::parseDecimal(text, 0x7FFFFFFF, value) || !zorv::fxload::isBlockSizeValid(value))
        return false;
    size = static_cast<int32_t>(value);
    return true;
}

int usage(const char* message, const std::string& what) {
    std::fprintf(stderr, "bench_fx: %s\"%s\"\n", message, what.c_str());
    std::fprintf(stderr, "usage: bench_fx [--ids=ID,ID...] [--fx=ID:INDEX=VALUE,...]... [--sizes=N,N...]\n"
                         "                [--benchmark_... flags]\n"
                         "  block sizes are 1..4096; ids are those that fxrender --list prints\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The share of a core goes into the console lines; another output format
    // keeps the library's own reporter. The library takes its flags from the
    // command line (and the environment) in Initialize, so read the three
    // that shape the console output first.
    auto flag = [&](const char* name, const char* environment, const char* fallback) {
        std::string value = fallback;
        if (const char* e = std::getenv(environment))
            value = e;
        const std::string prefix = std::string("--") + name + "=";
        for (int i = 1; i < argc; ++i)
            if (std::string arg = argv[i]; arg.rfind(prefix, 0) == 0)
                value = arg.substr(prefix.size());
        return value;
    };
    auto yes = [](const std::string& v) { return v == "true" || v == "yes" || v == "1"; };
    const std::string format = flag("benchmark_format", "BENCHMARK_FORMAT", "console");
    const std::string color = flag("benchmark_color", "BENCHMARK_COLOR", "auto");
    const bool consoleOutput = format == "console";
    int options = benchmark::ConsoleReporter::OO_None;
    if (yes(color) || (color == "auto" && ::isatty(STDOUT_FILENO)))
        options |= benchmark::ConsoleReporter::OO_Color;
    if (yes(flag("benchmark_counters_tabular", "BENCHMARK_COUNTERS_TABULAR", "false")))
        options |= benchmark::ConsoleReporter::OO_Tabular;

    benchmark::Initialize(&argc, argv);
    std::vector<zorv::fxload::EffectRequest> requests;
    bool chosen = false;
    auto known = [](const std::string& id) { return DSPLib::FxRegistry::global().factory(id) != nullptr; };
    std::vector<int32_t> sizes = {64, 512};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ids=", 0) == 0) {
            chosen = true;
            for (const std::string& id : splitList(arg.substr(6))) {
                if (!known(id))
                    return usage("unknown effect id ", id);
                requests.push_back({id, id, {}});
            }
        } else if (arg.rfind("--fx=", 0) == 0) {
            chosen = true;
            zorv::fxload::EffectRequest request;
            if (auto refused = zorv::fxload::parseEffectRequest(arg.substr(5), request)) {
                std::fprintf(stderr, "bench_fx: %s\n", refused->c_str());
                return 2;
            }
            if (!known(request.id))
                return usage("unknown effect id ", request.id);
            // Every setting is tried once here, so a refused one stops the
            // run before anything is measured.
            try {
                zorv::fxload::LoadRig probe(request, 1);
            } catch (const std::invalid_argument& e) {
                std::fprintf(stderr, "bench_fx: %s\n", e.what());
                return 2;
            }
            requests.push_back(std::move(request));
        } else if (arg.rfind("--sizes=", 0) == 0) {
            sizes.clear();
            for (const std::string& item : splitList(arg.substr(8))) {
                int32_t size = 0;
                if (!parseSize(item, size))
                    return usage("block size outside 1..4096: ", item);
                sizes.push_back(size);
            }
        } else {
            return usage("unknown argument ", arg);
        }
    }
    if (!chosen)
        for (const std::string& id : DSPLib::makeFxIdList())
            requests.push_back({id, id, {}});
    for (const zorv::fxload::EffectRequest& request : requests)
        for (int32_t size : sizes) {
            const std::string name = "fx/" + request.text + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(name.c_str(), [request, size](benchmark::State& state) {
                runEffect(state, request, size);
            });
        }
    if (consoleOutput) {
        CoreShareReporter reporter(static_cast<benchmark::ConsoleReporter::OutputOptions>(options));
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
