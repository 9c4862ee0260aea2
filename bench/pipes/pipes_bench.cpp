// What one message over the browser pipes costs: a frame written through the
// writer (its lock, two writes), read by a thread on the other side, which
// answers with a frame of the same size, read back here. Every notification
// and native call pays this. Time is wall-clock per round trip; bytes/s counts
// the frame's bytes in both directions.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include <sys/resource.h>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

namespace {

long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

using zorv::pipe::PipeWriter;
using zorv::pipe::ReadPipeString;

void BM_FrameRoundTrip(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    auto there = zorv::process::makePipe();
    auto back = zorv::process::makePipe();
    PipeWriter toPeer(std::move(there.writeEnd));
    PipeWriter fromPeer(std::move(back.writeEnd));

    // The peer answers every frame until the pipe ends.
    std::thread peer([&] {
        try {
            for (;;)
                fromPeer.writeFrame(ReadPipeString(there.readEnd));
        } catch (const zorv::pipe::CPipeException&) {
        }
    });

    const std::string frame(size, 'n');
    const long switchesBefore = voluntarySwitches();
    for (auto _ : state) {
        toPeer.writeFrame(frame);
        benchmark::DoNotOptimize(ReadPipeString(back.readEnd));
    }
    const long switches = voluntarySwitches() - switchesBefore;
    toPeer.close();
    peer.join();
    // Times a thread of this process gave up the core to wait: the wake-ups a
    // round trip costs, which on a loaded machine weigh more than the copies.
    state.counters["waits/trip"] = benchmark::Counter(static_cast<double>(switches) /
                                                      static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(2 * size));
}

}  // namespace

BENCHMARK(BM_FrameRoundTrip)->Arg(64)->Arg(4096)->Arg(200 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
