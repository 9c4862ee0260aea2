/*
 * Maps stored knob values onto a chain of biquads and its optional output stages, and runs mono
 * blocks through them. The constructor hands out the parameter indices that the design needs;
 * apply and the text then use those same indices to find the stage. Values are kept as given and
 * converted at use, so prepare and the text can both start from them again. Filtering overwrites
 * the input buffer, so a caller cannot count on its contents afterwards.
 */
#include "dsp/pedals/dynamics/GraphicEQ.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

// Only a reference to the design is kept, so the design must outlive the equaliser.
template <std::size_t N>
GraphicEQ<N>::GraphicEQ(const GraphicEQDesign<N>& design) : design_(design) {
    // Indices after the bands are packed without gaps. With N = 7, a level and corner filters they
    // are 7, 8 and 9, count 10; without the level the filters move down to 7 and 8, count 9.
    int32_t next = static_cast<int32_t>(N);
    if (design_.levelSpanDb > 0.0f)
        levelIndex_ = next++;
    if (design_.cornerFilters) {
        highPassIndex_ = next++;
        lowPassIndex_ = next++;
    }
    count_ = next;
    for (std::size_t i = 0; i < N; ++i) {
        values_[i].store(0.5f, std::memory_order_relaxed);
        all_[i] = &bands_[i];
        // allButLast_ has only N − 1 entries, so the last band must not be written to it.
        if (i + 1 < N)
            allButLast_[i] = &bands_[i];
    }
    if (levelIndex_ >= 0)
        values_[static_cast<std::size_t>(levelIndex_)].store(0.5f, std::memory_order_relaxed);
    if (design_.cornerFilters) {
        values_[static_cast<std::size_t>(highPassIndex_)].store(design_.highPassDefault, std::memory_order_relaxed);
        values_[static_cast<std::size_t>(lowPassIndex_)].store(design_.lowPassDefault, std::memory_order_relaxed);
    }
    // The base constructor cannot reach this prepare: without it the corner
    // high-pass would keep a factor of 0 and the equaliser would be silent.
    prepare();
}

template <std::size_t N>
float GraphicEQ<N>::highPassHz(float v) noexcept {
    return limitToUnit(v) * 498.0f + 2.0f;
}

template <std::size_t N>
float GraphicEQ<N>::lowPassHz(float v) noexcept {
    return limitToUnit(v) * 25000.0f + 5000.0f;
}

template <std::size_t N>
void GraphicEQ<N>::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    apply(index, value);
}

template <std::size_t N>
float GraphicEQ<N>::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

template <std::size_t N>
void GraphicEQ<N>::apply(int32_t index, float v) {
    // An index that gets past this test is at least N, so a stage the design lacks, whose index is
    // −1, can never match below.
    if (index < static_cast<int32_t>(N)) {
        const std::size_t i = static_cast<std::size_t>(index);
        designBand(bands_[i], design_.bands[i], knobDecibels(v, kBandSpanDb, design_.bandGain));
    } else if (index == levelIndex_) {
        level_.store(knobLevel(v, design_.levelSpanDb, design_.levelGain), std::memory_order_relaxed);
    } else if (index == highPassIndex_) {
        // exp(−2π·f/fs) in double, stored as float; f stays within 2..500 Hz,
        // so the factor stays below 1 and the high-pass cannot grow.
        highPass_.setHighPassCutoff(highPassHz(v));
    } else if (index == lowPassIndex_) {
        // Up to 30 kHz, past Nyquist on purpose: a one-pole's pole only tends to 0 there.
        lowPass_.setCutoff(lowPassHz(v));
    }
}

template <std::size_t N>
std::wstring GraphicEQ<N>::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = getParameter(index);
    const auto decibels = [this](float gainDb) {
        return design_.text == GraphicEQText::signedDecibels ? signedDecibelText(gainDb) : decibelText(gainDb);
    };
    if (index < static_cast<int32_t>(N))
        return decibels(knobDecibels(v, kBandSpanDb, design_.bandGain));
    if (index == levelIndex_)
        return decibels(knobDecibels(v, design_.levelSpanDb, GainArithmetic::singlePrecision));
    if (index == highPassIndex_) {
        // The text uses the same conversion as the filter, so it shows the limited frequency. 0.01
        // gives 6.98 Hz with two decimals, 0.5 gives 251 Hz with none.
        const double f = highPassHz(v);
        if (f < 10.0)
            return formatWString(L"%1.2fHz", f);
        return f < 100.0 ? formatWString(L"%1.1fHz", f) : formatWString(L"%1.0fHz", f);
    }
    // Only the low-pass is left here: 0.1 reads 7500.0Hz and 0.5 reads 17500Hz.
    const double f = lowPassHz(v);
    return f < 10000.0 ? formatWString(L"%1.1fHz", f) : formatWString(L"%1.0fHz", f);
}

template <std::size_t N>
void GraphicEQ<N>::prepare() {
    for (int32_t i = 0; i < count_; ++i)
        setParameter(i, getParameter(i));
}

template <std::size_t N>
void GraphicEQ<N>::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) { processChain(in, out, n); });
}

template <std::size_t N>
void GraphicEQ<N>::processChain(float* in, float* out, int32_t n) noexcept {
    // The bands run as one cascade, sample by sample through every band: the
    // results of band after band over the block, bit for bit, with the bands'
    // feedback chains overlapping.
    if (levelIndex_ < 0 && !design_.cornerFilters) {
        // Keeping the last band out of the cascade lets it carry the signal from in to out, which
        // saves a separate copy.
        processBiquadCascade(allButLast_, in, in, n);
        bands_[N - 1].process(in, out, n);
        return;
    }
    processBiquadCascade(all_, in, in, n);
    // Read once, so the gain is constant within a block. In a design with corner filters but no
    // level it stays at its initial 1.
    const float g = level_.load(std::memory_order_relaxed);
    if (design_.cornerFilters) {
        highPass_.processHighPass(in, in, n);
        lowPass_.process(in, out, n);
        for (int32_t i = 0; i < n; ++i)
            out[i] *= g;
    } else {
        for (int32_t i = 0; i < n; ++i)
            out[i] = in[i] * g;
    }
}

// The member definitions are visible only here, so a new band count needs a line in this list and
// a matching extern declaration in the header, or its users will not link.
template class GraphicEQ<4>;
template class GraphicEQ<6>;
template class GraphicEQ<7>;
template class GraphicEQ<10>;
