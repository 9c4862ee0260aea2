#include "tools/fxload/FxLoad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/LibCommon.h"

namespace zorv::fxload {

namespace {

// The wrap margin of the loop: a block read from any position stays inside it.
constexpr int64_t kMargin = kMaxFxFrames;

const std::string& knownId(const std::string& id, int32_t frames) {
    if (!DSPLib::FxRegistry::global().factory(id))
        throw std::invalid_argument("unknown effect id \"" + id + "\"");
    if (!isBlockSizeValid(frames))
        throw std::invalid_argument("block size " + std::to_string(frames) + " is outside 1..4096");
    // The effect designs itself for the shared rate when it is made.
    LibCommon::setSharedSampleRate(static_cast<float>(kLoadRate));
    return id;
}

}  // namespace

std::vector<float> guitarChordLoop(double sampleRate) {
    // Open E major, low string first: E2 B2 E3 G#3 B3 E4.
    constexpr double kStrings[] = {82.407, 123.471, 164.814, 207.652, 246.942, 329.628};
    constexpr double kStrumSeconds = 0.012;  // a downstroke reaches each string 12 ms after the last
    constexpr int kHarmonics = 8;
    const int64_t length = static_cast<int64_t>(std::llround(sampleRate));
    std::vector<double> sum(static_cast<size_t>(length), 0.0);
    for (int s = 0; s < 6; ++s) {
        const int64_t start = static_cast<int64_t>(std::llround(s * kStrumSeconds * sampleRate));
        for (int64_t i = start; i < length; ++i) {
            const double t = static_cast<double>(i - start) / sampleRate;
            double v = 0.0;
            for (int h = 1; h <= kHarmonics; ++h) {
                // Higher harmonics fade faster, as on a plucked string.
                const double decay = std::exp(-t * (2.0 + 0.9 * h));
                v += decay / h * std::sin(2.0 * std::numbers::pi * kStrings[s] * h * t + 0.35 * h * (s + 1));
            }
            sum[static_cast<size_t>(i)] += v;
        }
    }
    double peak = 0.0;
    for (double v : sum)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out(sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = static_cast<float>(sum[i] * kLoadPeak / peak);
    return out;
}

bool isBlockSizeValid(int64_t frames) noexcept { return frames >= 1 && frames <= kMaxFxFrames; }

LoadRig::LoadRig(const std::string& id, int32_t frames, const std::vector<ParameterSetting>& settings)
    : fx_(knownId(id, frames)), frames_(frames), channels_(1) {
    channels_ = fx_.getMode() == 2 ? 2 : 1;
    fx_.setChannelCount(channels_);
    const int32_t count = fx_.getNumParameters();
    for (const ParameterSetting& s : settings) {
        if (s.index < 0 || s.index >= count)
            throw std::invalid_argument("parameter index " + std::to_string(s.index) + " is not below the " +
                                        std::to_string(count) + " parameters of " + id);
        fx_.setParameter(s.index, s.value);
    }
    fx_.setEnabled(true);

    loop_ = guitarChordLoop(kLoadRate);
    loopLength_ = static_cast<int64_t>(loop_.size());
    loop_.resize(static_cast<size_t>(loopLength_ + kMargin));
    for (int64_t i = 0; i < kMargin; ++i)
        loop_[static_cast<size_t>(loopLength_ + i)] = loop_[static_cast<size_t>(i % loopLength_)];

    for (int32_t ch = 0; ch < channels_; ++ch) {
        inputs_.emplace_back(static_cast<size_t>(frames_));
        outputs_.emplace_back(static_cast<size_t>(frames_));
        aux_.emplace_back(static_cast<size_t>(frames_));
    }
    for (int32_t ch = 0; ch < channels_; ++ch) {
        inPtr_.push_back(inputs_[static_cast<size_t>(ch)].data());
        outPtr_.push_back(outputs_[static_cast<size_t>(ch)].data());
        auxPtr_.push_back(aux_[static_cast<size_t>(ch)].data());
    }
}

void LoadRig::warm() {
    const int64_t blocks = (static_cast<int64_t>(0.25 * kLoadRate) + frames_ - 1) / frames_;
    for (int64_t b = 0; b < blocks; ++b)
        run();
}

void LoadRig::run() {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames_);
    for (int32_t ch = 0; ch < channels_; ++ch) {
        // The right channel plays the loop a quarter later, so a stereo effect
        // sees two different signals.
        const int64_t at = (position_ + ch * (loopLength_ / 4)) % loopLength_;
        const float* source = loop_.data() + at;
        std::memcpy(inPtr_[static_cast<size_t>(ch)], source, bytes);
        std::memcpy(auxPtr_[static_cast<size_t>(ch)], source, bytes);
    }
    fx_.processBlock(FxBlock{channels_, frames_, inPtr_.data(), outPtr_.data(), auxPtr_.data()});
    position_ = (position_ + frames_) % loopLength_;
}

}  // namespace zorv::fxload
