#include "tools/fxload/FxLoad.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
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
// Every record's arrays hold this many pointers, the real channels first: the
// dual-path effects read and write path B at channel c + 2.
constexpr int32_t kRecordWidth = 4;

const std::string& knownId(const std::string& id, int32_t frames) {
    if (!DSPLib::FxRegistry::global().factory(id))
        throw std::invalid_argument("unknown effect id \"" + id + "\"");
    if (!isBlockSizeValid(frames))
        throw std::invalid_argument("block size " + std::to_string(frames) + " is outside 1..4096");
    // The effect designs itself for the shared rate when it is made.
    LibCommon::setSharedSampleRate(static_cast<float>(kLoadRate));
    return id;
}

// The text in double quotes. (Built by appending: g++ 12 at -O3 warns
// falsely about overlapping copies in a literal + string + literal chain.)
std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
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

bool parseDecimal(const std::string& text, long max, long& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value <= max;
}

bool parseFiniteNumber(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// No id holds a colon, so the first one ends the id.
std::optional<std::string> parseEffectRequest(const std::string& text, EffectRequest& request) {
    request = EffectRequest{text, text.substr(0, text.find(':')), {}};
    const size_t colon = text.find(':');
    auto bad = [&](const std::string& why) {
        return "bad --fx " + quoted(text) + ": " + why + " (expected ID[:INDEX=VALUE,...])";
    };
    if (request.id.empty())
        return bad("no effect id");
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string list = text.substr(colon + 1);
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t equals = item.find('=');
        if (item.empty() || equals == std::string::npos)
            return bad(quoted(item) + " is not INDEX=VALUE");
        long index = 0;
        if (!parseDecimal(item.substr(0, equals), 0x7FFFFFFF, index))
            return bad(quoted(item.substr(0, equals)) + " is not a parameter index");
        const std::string valueText = item.substr(equals + 1);
        double value = 0.0;
        if (!parseFiniteNumber(valueText, value) || !std::isfinite(static_cast<float>(value)))
            return "bad --fx " + quoted(text) + ": the value " + quoted(valueText) + " of parameter " +
                   std::to_string(index) + " is not a finite number";
        request.settings.push_back({static_cast<int32_t>(index), static_cast<float>(value)});
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return std::nullopt;
}

std::optional<std::string> applySetting(IFxCommon& fx, const EffectRequest& request, const ParameterSetting& setting) {
    const int32_t count = fx.getNumParameters();
    if (setting.index >= count)
        return "bad --fx " + quoted(request.text) + ": parameter index " + std::to_string(setting.index) +
               " is not below the " + std::to_string(count) + " parameters of " + request.id;
    fx.setParameter(setting.index, setting.value);
    return std::nullopt;
}

LoadRig::LoadRig(const std::string& id, int32_t frames) : LoadRig(EffectRequest{id, id, {}}, frames) {}

LoadRig::LoadRig(const EffectRequest& request, int32_t frames) : fx_(knownId(request.id, frames)), frames_(frames), channels_(1) {
    channels_ = fx_.getMode() == 2 ? 2 : 1;
    fx_.setChannelCount(channels_);
    for (const ParameterSetting& setting : request.settings)
        if (auto refused = applySetting(fx_, request, setting))
            throw std::invalid_argument(*refused);
    fx_.setEnabled(true);

    loop_ = guitarChordLoop(kLoadRate);
    loopLength_ = static_cast<int64_t>(loop_.size());
    loop_.resize(static_cast<size_t>(loopLength_ + kMargin));
    for (int64_t i = 0; i < kMargin; ++i)
        loop_[static_cast<size_t>(loopLength_ + i)] = loop_[static_cast<size_t>(i % loopLength_)];

    for (int32_t ch = 0; ch < kRecordWidth; ++ch) {
        inputs_.emplace_back(static_cast<size_t>(frames_));
        outputs_.emplace_back(static_cast<size_t>(frames_));
        aux_.emplace_back(static_cast<size_t>(frames_));
    }
    for (int32_t ch = 0; ch < kRecordWidth; ++ch) {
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
    for (int32_t ch = 0; ch < kRecordWidth; ++ch) {
        // Each channel plays the loop a quarter later than the one before, so
        // a stereo effect sees two different signals, and a mixer of the dual
        // path mixes signal on its second path too.
        const int64_t at = (position_ + ch * (loopLength_ / 4)) % loopLength_;
        const float* source = loop_.data() + at;
        std::memcpy(inPtr_[static_cast<size_t>(ch)], source, bytes);
        std::memcpy(auxPtr_[static_cast<size_t>(ch)], source, bytes);
    }
    fx_.processBlock(FxBlock{channels_, frames_, inPtr_.data(), outPtr_.data(), auxPtr_.data()});
    position_ = (position_ + frames_) % loopLength_;
}

}  // namespace zorv::fxload
