// Every registered effect, created by id as the signal path holds it, at
// 48 kHz on the shared guitar-like load, per block size. Reports CPU time per
// sample (per frame for a stereo effect, per instance for a mono one) and the
// share of one core that real time at 48 kHz takes.
//
//   bench_fx [--ids=ID,ID...] [--fx=ID:INDEX=VALUE,...]... [--sizes=N,N...] [benchmark flags]
//
// Defaults: every registered id, blocks of 64 and 512. Each --fx adds one
// effect set to those values before it is switched on (fxrender's form); with
// --fx and no --ids only the --fx effects run. The names read
// "fx/<id>/<block>" and "fx/<id>:<settings>/<block>", so --benchmark_filter
// picks among them too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"

namespace {

constexpr const char* kPerSample = "time/sample";

void runEffect(benchmark::State& state, const zorv::fxload::EffectSpec& effect, int32_t frames) {
    zorv::fxload::LoadRig rig(effect.id, frames, effect.settings);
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
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (!zorv::fxload::isBlockSizeValid(value))
        return false;
    size = static_cast<int32_t>(value);
    return true;
}

int usage(const std::string& message, const std::string& what) {
    std::fprintf(stderr, "bench_fx: %s\"%s\"\n", message.c_str(), what.c_str());
    std::fprintf(stderr, "usage: bench_fx [--ids=ID,ID...] [--fx=ID:INDEX=VALUE,...]... [--sizes=N,N...]"
                         " [--benchmark_... flags]\n"
                         "  block sizes are 1..4096; ids are those that fxrender --list prints\n");
    return 2;
}

// The effect's parameter count, to refuse an index past it before anything runs.
int32_t parameterCount(const std::string& id) {
    const std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    return fx ? fx->getNumParameters() : 0;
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
    std::vector<std::string> ids;
    bool idsGiven = false;
    std::vector<zorv::fxload::EffectSpec> specs;
    std::vector<int32_t> sizes = {64, 512};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ids=", 0) == 0) {
            ids = splitList(arg.substr(6));
            idsGiven = true;
            for (const std::string& id : ids)
                if (!DSPLib::FxRegistry::global().factory(id))
                    return usage("unknown effect id ", id);
        } else if (arg.rfind("--fx=", 0) == 0) {
            zorv::fxload::EffectSpec spec;
            if (const auto why = zorv::fxload::parseEffectSpec(arg.substr(5), spec)) {
                std::fprintf(stderr, "bench_fx: %s\n", why->c_str());
                return 2;
            }
            if (!DSPLib::FxRegistry::global().factory(spec.id))
                return usage("unknown effect id ", spec.id);
            const int32_t count = parameterCount(spec.id);
            for (const zorv::fxload::ParameterSetting& setting : spec.settings)
                if (setting.index >= count)
                    return usage("parameter index past the effect's " + std::to_string(count) + " parameters in ",
                                 spec.text);
            specs.push_back(std::move(spec));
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
    if (!idsGiven && specs.empty())
        ids = DSPLib::makeFxIdList();
    std::vector<zorv::fxload::EffectSpec> effects;
    for (const std::string& id : ids) {
        zorv::fxload::EffectSpec plain;
        plain.text = plain.id = id;
        effects.push_back(std::move(plain));
    }
    effects.insert(effects.end(), specs.begin(), specs.end());
    for (const zorv::fxload::EffectSpec& effect : effects)
        for (int32_t size : sizes) {
            const std::string name = "fx/" + effect.text + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(name.c_str(), [effect, size](benchmark::State& state) {
                runEffect(state, effect, size);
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
