// Renders two seconds of a generated, plucked-string-like test signal through
// an effect and writes a 32-bit float WAV file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxCommon.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// A soft clipper with a little gain: enough to hear that the chain ran.
class DemoDrive : public FxCommon {
public:
    int32_t getNumParameters() override { return 1; }
    float getParameter(int32_t index) override { return index == 0 ? drive_ : 0.0f; }
    void setParameter(int32_t index, float value) override {
        if (index == 0)
            drive_ = value;
    }
    void processChannels(float** in, float** out, int32_t frames) override {
        const float gain = 1.0f + 20.0f * std::fmin(std::fmax(drive_, 0.0f), 1.0f);
        runProcess(in, out, frames, 1, [gain](float** i, float** o, int32_t n) {
            for (int32_t k = 0; k < n; ++k)
                o[0][k] = 0.5f * std::tanh(gain * i[0][k]);
        });
    }

private:
    float drive_ = 0.5f;
};

std::vector<float> guitarLikeSignal(int frames) {
    // Three plucked notes (E2, A2, D3), each a decaying set of harmonics.
    const double notes[] = {82.41, 110.0, 146.83};
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    uint32_t noise = 12345;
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

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    FILE* f = std::fopen((path + ".tmp").c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    const bool ok = std::fwrite(samples.data(), 4, samples.size(), f) == samples.size();
    if (std::fclose(f) != 0 || !ok)
        return false;
    return std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "out/demo.wav";
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(static_cast<float>(kRate));

    const int frames = 2 * kRate;
    std::vector<float> input = guitarLikeSignal(frames);
    std::vector<float> output(input.size(), 0.0f);

    DemoDrive fx;
    fx.sampleRateChanged();
    fx.setEnabled(true);
    std::vector<float> scratch(kBlock);
    for (int pos = 0; pos < frames; pos += kBlock) {
        const int n = std::min(kBlock, frames - pos);
        std::memcpy(scratch.data(), input.data() + pos, sizeof(float) * static_cast<size_t>(n));
        float* ip = scratch.data();
        float* op = output.data() + pos;
        fx.processBlock(FxBlock{1, n, &ip, &op, &ip});
    }
    float peak = 0.0f;
    for (float s : output)
        peak = std::fmax(peak, std::fabs(s));
    if (!writeWav(path, output)) {
        std::fprintf(stderr, "zorv_demo: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("zorv_demo: rendered %d frames at %d Hz through a demonstration drive (peak %.3f) into %s\n",
                frames, kRate, static_cast<double>(peak), path.c_str());
    return 0;
}
