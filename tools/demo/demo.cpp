// Writes the demonstration signal: two seconds of a generated, plucked-string
// like guitar line (E2, A2, D3, each a decaying set of harmonics with a short
// pick scrape) as a mono 32-bit float WAV file at 48 kHz. scripts/run renders
// it through an effect with fxrender.
//
//   zorv_demo [OUT.wav]        (out/demo-in.wav)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tools/wavio/WavIo.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 2;

std::vector<float> guitarLikeSignal(int frames) {
    const double notes[] = {82.41, 110.0, 146.83};
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    uint32_t noise = 12345;  // a fixed seed: the same file on every run
    for (int n = 0; n < 3; ++n) {
        const int start = n * frames / 3;
        for (int i = start; i < frames; ++i) {
            const double t = (i - start) / static_cast<double>(kRate);
            double v = 0.0;
            for (int h = 1; h <= 10; ++h)
                v += std::exp(-t * (2.0 + 0.7 * h)) / h *
                     std::sin(2.0 * std::numbers::pi * notes[n] * h * t + 0.4 * h);
            noise = noise * 1664525u + 1013904223u;
            v += std::exp(-t * 300.0) * 0.2 * ((noise >> 9) / 8388608.0 - 1.0);
            out[static_cast<size_t>(i)] += static_cast<float>(0.25 * v);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: zorv_demo [OUT.wav]\n");
        return 2;
    }
    const std::string path = argc > 1 ? argv[1] : "out/demo-in.wav";
    zorv::wav::Audio audio;
    audio.sampleRate = kRate;
    audio.channels.push_back(guitarLikeSignal(kSeconds * kRate));
    float peak = 0.0f;
    for (float s : audio.channels[0])
        peak = std::fmax(peak, std::fabs(s));
    std::string error;
    if (!zorv::wav::writeWavFile(path, audio, zorv::wav::SampleFormat::float32, zorv::wav::Header::plain, error)) {
        std::fprintf(stderr, "zorv_demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("zorv_demo: wrote %d s of a guitar-like line (E2, A2, D3) at %d Hz, peak %.1f dBFS, into %s\n",
                kSeconds, kRate, 20.0 * std::log10(static_cast<double>(peak)), path.c_str());
    return 0;
}
