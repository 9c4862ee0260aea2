#include "dsp/pedals/modulation/FxPhaserPro.h"

namespace {

constexpr float kDefaults[FxPhaserPro::kParameterCount] = {0.3f, 0.6f, 0.6f, 0.3f};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};
constexpr int32_t kRateLaw = 1;
// The shaped modes' stronger feedback, about 0.98 at the top of the knob.
constexpr float kShapedFeedback = 1.15f;

}  // namespace

FxPhaserPro::FxPhaserPro() : PhaserEffect(kParameterCount, kDesign, -0.6f, 0.0f) { construct(kDefaults); }

int32_t FxPhaserPro::modeOf(float x) noexcept {
    if (!(x >= 0.4f))  // also NaN
        return 1;
    if (x < 0.5f)
        return 3;
    if (x < 0.6f)
        return 2;
    return 4;
}

void FxPhaserPro::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            // The law in double, rounded to float, then scaled in double.
            setRate(1.0 + 9.0 * static_cast<double>(PotTaper::law(kRateLaw, x)));
            break;
        case kDepth:
            setDepth(phaser_knobs::depth(x));
            break;
        case kFeedback:
            setFeedback(phaser_knobs::feedback(x));
            break;
        case kMode: {
            const int32_t mode = modeOf(x);
            switch (mode) {
                case 2:
                    setLfo(PhaserLfo::slowRise, kShapedFeedback);
                    break;
                case 3:
                    setLfo(PhaserLfo::fastRise, kShapedFeedback);
                    break;
                case 4:
                    setLfo(PhaserLfo::staircase, kShapedFeedback);
                    break;
                default:
                    setLfo(PhaserLfo::sine, 1.0f);
                    break;
            }
            mode_.store(mode, std::memory_order_relaxed);
            break;
        }
        default:
            break;
    }
}

std::wstring FxPhaserPro::getParameterText(int32_t index) {
    if (index != kMode)
        return PhaserEffect::getParameterText(index);
    switch (modeOf(getParameter(index))) {
        case 2:
            return L"FALL";
        case 3:
            return L"RISE";
        case 4:
            return L"STEP";
        default:
            return L"NORM";
    }
}

void FxPhaserPro::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runLoops(in, out, n, channels, channels == 2 ? 2 : 1);
    });
}
