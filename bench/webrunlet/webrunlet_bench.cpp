// What the sub-process spends on one native call besides the pipes: the
// page's address read into a name and a decoded parameter, the checks that
// the call comes from the program's own page, and the response built
// around the host's reply. The pipe round trip itself is bench_pipes.
#include <benchmark/benchmark.h>

#include <string>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"
#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "src/AudioProcessor/Webrunlet/PageAddress.h"

namespace {

// A preset-sized JSON text, URL-encoded as the page's encodeURIComponent
// does it, to about 4 KiB.
std::string encodedJson(std::size_t encodedSize) {
    std::string json = "{\"name\":\"Lead tone\",\"values\":[";
    std::string encoded;
    for (int i = 0; encoded.size() < encodedSize; ++i) {
        json += (i ? "," : "") + std::to_string(0.125 * (i % 8));
        encoded = webrunlet::percentEncode(json + "]}");
    }
    return encoded;
}

void BM_NativeCallAddressAndResponse(benchmark::State& state) {
    const std::string address = "http://native/VeskPresets.SavePreset?p=" + encodedJson(4096);
    const std::string reply = "{\n   \"result\" : 1\n}\n";
    for (auto _ : state) {
        std::optional<zorv::pipe::NativeCall> call = zorv::pipe::parseNativeCallAddress(address);
        benchmark::DoNotOptimize(call);
        webrunlet::Resource response = webrunlet::nativeCallResponse(std::string(reply));
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(address.size()));
}

void BM_NativeCallOriginCheck(benchmark::State& state) {
    const std::filesystem::path folder = "/opt/ZORV FX/HTML";
    const std::string frame = webrunlet::fileAddressOf(folder / "panels" / "amp.html");
    const std::string main = webrunlet::fileAddressOf(folder / "index.html");
    for (auto _ : state) {
        const auto framePath = webrunlet::pathOfFileAddress(frame);
        const auto mainPath = webrunlet::pathOfFileAddress(main);
        benchmark::DoNotOptimize(webrunlet::isBelowFolder(*framePath, folder) &&
                                 webrunlet::isBelowFolder(*mainPath, folder));
    }
}

}  // namespace

BENCHMARK(BM_NativeCallAddressAndResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeCallOriginCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
