/*
 * Checks one effect at a time against the rules of the suite and returns what it finds as texts,
 * an empty list meaning that the check passed. makeUnit creates the effect alone or inside the
 * multi-channel wrapper, setRate gives it its rate, Rig feeds it blocks of a synthetic program and
 * scan searches the collected output. Most checks follow that order, switching the effect on and
 * letting it settle before they measure. Each check makes its own instances, so none depends on
 * another having run; the subject's entry supplies bounds, extra rates and channel layout.
 */
#include "tests/conformance/ConformanceRig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxIdTable.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/StringFormat.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace zorv::conformance {

namespace {

using Program = std::vector<std::vector<float>>;  // one signal per channel

// Caps the texts of one check. Later ones are dropped by note, and the long checks ask full to
// stop early, so a list of eight may stand for more failures.
constexpr size_t kMaxProblems = 8;
// Frames run in 64-frame blocks after setEnabled(true): past the switch point
// and the fade-in at every rate up to 192 kHz.
constexpr int64_t kSettleFrames = 8192;
constexpr int32_t kCycle = 3 * kMaxFxFrames;  // one sine, one sweep, one noise section

void note(Problems& problems, std::string text) {
    if (problems.size() < kMaxProblems)
        problems.push_back(std::move(text));
}

bool full(const Problems& problems) { return problems.size() >= kMaxProblems; }

// The test signal of one channel: a sine, a sweep and noise at -6 dBFS, with
// two full-scale clicks per cycle, repeated to the length asked.
std::vector<float> makeSignal(double rate, int64_t frames, int channel) {
    const int third = kMaxFxFrames;
    // The sine differs by channel, 220 Hz on channel 0, 330 on 1 and 440 on 2, so that swapped or
    // mixed channels give other output.
    const std::vector<float> sine = zorv::test::sine(220.0 * (1.0 + 0.5 * channel), rate, third, 0.5);
    // The top of the sweep stays below Nyquist: 18000 Hz at 44100 Hz, where 0.45 of the rate is
    // 19845, but 9922.5 Hz at 22050 Hz.
    const std::vector<float> sweep = zorv::test::sweep(30.0, std::min(18000.0, 0.45 * rate), rate, third, 0.5);
    std::vector<float> cycle;
    cycle.reserve(kCycle);
    cycle.insert(cycle.end(), sine.begin(), sine.end());
    cycle.insert(cycle.end(), sweep.begin(), sweep.end());
    std::vector<float> signal(static_cast<size_t>(frames));
    for (int64_t at = 0, n = 0; at < frames; at += kCycle, ++n) {
        // The seed depends only on channel and cycle, so a repeated call gives the same samples,
        // while noise changes from cycle to cycle: channel 1 in its second cycle uses 11 + 7 + 131
        // = 149.
        const std::vector<float> noise =
            zorv::test::noise(third, static_cast<uint32_t>(11 + 7 * channel + 131 * n), 0.5);
        std::vector<float> part = cycle;
        part.insert(part.end(), noise.begin(), noise.end());
        // The clicks replace samples instead of adding to them, which keeps the signal within ±1.
        // One falls in the sine, the other in the noise; both positions need sections longer than
        // 1500 frames.
        part[1000] = 1.0f;
        part[static_cast<size_t>(2 * third + 1500)] = -1.0f;
        // Cuts the last cycle, as the length asked need not be a multiple of kCycle.
        const int64_t count = std::min<int64_t>(kCycle, frames - at);
        std::copy_n(part.begin(), count, signal.begin() + at);
    }
    return signal;
}

// With identical set, every channel carries the signal of channel 0, which checkWrapperChannels
// needs to compare two instances.
Program makeProgram(double rate, int64_t frames, int32_t channels, bool identical = false) {
    Program program;
    for (int32_t ch = 0; ch < channels; ++ch)
        program.push_back(makeSignal(rate, frames, identical ? 0 : ch));
    return program;
}

// Same channel count and lengths as the program, so Rig can store output at the place its input
// came from. Places never run stay 0 and would pass a scan; checks therefore scan only what they
// ran.
Program sizedLike(const Program& program) {
    Program out;
    for (const auto& channel : program)
        out.emplace_back(channel.size(), 0.0f);
    return out;
}

// The outputs an effect writes for a record of `channels` channels: the
// first ones, and for a dual-path split also path B's at c + 2.
std::vector<int32_t> writtenChannels(const ConformanceEntry& entry, int32_t channels, int32_t width) {
    // Two channels in arrays of four with writesPathB give 0, 1, 2, 3; one channel gives 0, 2. The
    // test against width keeps path B out when the arrays have no room for it.
    std::vector<int32_t> written;
    for (int32_t ch = 0; ch < channels; ++ch)
        written.push_back(ch);
    if (entry.writesPathB)
        for (int32_t ch = 0; ch < channels && ch + 2 < width; ++ch)
            written.push_back(ch + 2);
    return written;
}

// An effect as the checks hold it: the record's channel count, the width of
// its pointer arrays, and the outputs it writes.
struct Unit {
    // The effect is owned here, and a Rig only refers to it, so a unit has to be declared before
    // its Rig. width is never below channels.
    std::unique_ptr<IFxCommon> fx;
    int32_t channels = 1;
    int32_t width = 1;
    std::vector<int32_t> written;
    std::string label;
};

// direct is the effect as the registry makes it; wrapped is the same id inside a MultiChannelFx
// set to two channels.
enum class Form { direct, wrapped };

Unit makeUnit(const Subject& subject, Form form) {
    Unit unit;
    bool stereo = false;
    if (form == Form::direct) {
        // The pointer may be null for an id the registry cannot make. Only the mode query is
        // guarded against that; the checks use the effect without a test, so checkCreation is the
        // one to tell about such an id.
        unit.fx = subject.registry->create(subject.id);
        // Starts at 1, so an effect that writes no mode counts as mono here, whereas checkCreation
        // starts at -1 to report it.
        int32_t mode = 1;
        if (unit.fx)
            unit.fx->getNumOutputChannels(mode);
        stereo = mode == 2;
        unit.channels = stereo ? 2 : 1;
        unit.label = "direct";
    } else {
        auto wrapper = std::make_unique<DSPLib::MultiChannelFx>(subject.id, *subject.registry);
        wrapper->setChannelCount(2);
        stereo = wrapper->getMode() == 2;
        unit.channels = 2;
        // The move empties wrapper, so its mode has to be read before this line.
        unit.fx = std::move(wrapper);
        unit.label = "wrapped";
    }
    // Only a stereo effect gets the wider arrays: with recordChannels 4 it has 2 channels and
    // width 4. A mono effect keeps width 1 when direct and 2 when wrapped.
    unit.width = stereo ? std::max(unit.channels, subject.entry.recordChannels) : unit.channels;
    unit.written = writtenChannels(subject.entry, unit.channels, unit.width);
    return unit;
}

// The rate is set before the notice, so that whatever an effect recomputes in sampleRateChanged
// can start from the new value.
void setRate(IFxCommon& fx, float rate) {
    fx.setSampleRate(rate);
    fx.sampleRateChanged();
}

// Hands an effect blocks as the graph does: distinct input, output and third
// arrays, the input refilled for every block (effects may write their inputs),
// the output filled with NaN beforehand so that a sample left unwritten shows.
// The arrays hold `width` pointers (at least `channels`), every one of them
// filled and scanned alike; the record says `channels`.
class Rig {
public:
    // All buffers are allocated here, kMaxFxFrames long, which is also the longest block allowed.
    // block itself allocates nothing, and checkNoAllocation relies on that when it counts
    // allocations around a call.
    Rig(IFxCommon& fx, int32_t channels, int32_t width) : fx_(fx), channels_(channels), width_(std::max(channels, width)) {
        const size_t n = static_cast<size_t>(kMaxFxFrames);
        for (int32_t ch = 0; ch < width_; ++ch) {
            in_.emplace_back(n);
            out_.emplace_back(n);
            aux_.emplace_back(n);
        }
        for (int32_t ch = 0; ch < width_; ++ch) {
            inPtr_.push_back(in_[static_cast<size_t>(ch)].data());
            outPtr_.push_back(out_[static_cast<size_t>(ch)].data());
            auxPtr_.push_back(aux_[static_cast<size_t>(ch)].data());
        }
    }

    // One block from the program at `from` (wrapping around its end); the
    // output goes to *out at the same place when out is given.
    void block(const Program& program, int64_t from, int32_t frames, Program* out) {
        const int64_t length = static_cast<int64_t>(program[0].size());
        for (int32_t ch = 0; ch < width_; ++ch) {
            // A program with fewer channels than the arrays is reused from its first channel on.
            // It must have at least one channel, and that one must not be empty.
            const std::vector<float>& source = program[static_cast<size_t>(ch) % program.size()];
            float* in = in_[static_cast<size_t>(ch)].data();
            for (int32_t i = 0; i < frames; ++i)
                in[i] = source[static_cast<size_t>((from + i) % length)];
            std::memcpy(aux_[static_cast<size_t>(ch)].data(), in, sizeof(float) * static_cast<size_t>(frames));
            std::fill_n(out_[static_cast<size_t>(ch)].data(), frames, std::numeric_limits<float>::quiet_NaN());
            // The pointers are set again for every block, so an entry that an effect changed in
            // its arrays does not carry over into the next call.
            inPtr_[static_cast<size_t>(ch)] = in;
            outPtr_[static_cast<size_t>(ch)] = out_[static_cast<size_t>(ch)].data();
            auxPtr_[static_cast<size_t>(ch)] = aux_[static_cast<size_t>(ch)].data();
        }
        fx_.processBlock(FxBlock{channels_, frames, inPtr_.data(), outPtr_.data(), auxPtr_.data()});
        if (!out)
            return;
        // Copies all channels of the arrays, not just the written ones. Outputs the effect rightly
        // leaves alone are thus NaN in out, which is why scans are given a channel list.
        for (int32_t ch = 0; ch < width_ && static_cast<size_t>(ch) < out->size(); ++ch) {
            std::vector<float>& dest = (*out)[static_cast<size_t>(ch)];
            for (int32_t i = 0; i < frames; ++i)
                dest[static_cast<size_t>((from + i) % static_cast<int64_t>(dest.size()))] =
                    out_[static_cast<size_t>(ch)][static_cast<size_t>(i)];
        }
    }

    // `length` frames from `from`, in blocks whose lengths cycle through `sizes`.
    void run(const Program& program, int64_t from, int64_t length, const std::vector<int32_t>& sizes, Program* out) {
        // The last block is cut to fit: 100 frames in blocks of 64 run as 64 and 36. The list must
        // not be empty and its sizes must be positive, or the loop would divide by zero or never
        // end. Each call starts again at the first size.
        size_t k = 0;
        for (int64_t done = 0; done < length;) {
            const int32_t frames = static_cast<int32_t>(std::min<int64_t>(sizes[k % sizes.size()], length - done));
            block(program, from + done, frames, out);
            done += frames;
            ++k;
        }
    }
    void run(const Program& program, int64_t from, int64_t length, int32_t blockSize, Program* out) {
        run(program, from, length, std::vector<int32_t>{blockSize}, out);
    }

private:
    IFxCommon& fx_;
    int32_t channels_;
    int32_t width_;
    std::vector<std::vector<float>> in_, out_, aux_;
    std::vector<float*> inPtr_, outPtr_, auxPtr_;
};

// Runs the program's first 8192 frames as 128 blocks and discards the output, so callers measure
// from kSettleFrames on and the signal continues without a jump. At 192 kHz that is about 43 ms,
// at 44.1 kHz about 186 ms.
void enableAndSettle(IFxCommon& fx, Rig& rig, const Program& program) {
    fx.setEnabled(true);
    rig.run(program, 0, kSettleFrames, 64, nullptr);
}

// The first sample in [from, from + length) of the given channels that is not
// finite or reaches the bound (bound <= 0: finiteness only); empty when all
// are fine.
std::string scan(const Program& out, const std::vector<int32_t>& channels, int64_t from, int64_t length, float bound) {
    // Finiteness is tested first because a comparison with NaN is false and would let it pass the
    // bound. Positions wrap around the channel's end as in Rig, and the reported sample counts
    // from `from`, not from the start of the program. Channels that out does not have are skipped.
    for (int32_t ch : channels) {
        if (static_cast<size_t>(ch) >= out.size())
            continue;
        const std::vector<float>& x = out[static_cast<size_t>(ch)];
        for (int64_t i = from; i < from + length; ++i) {
            const float v = x[static_cast<size_t>(i % static_cast<int64_t>(x.size()))];
            if (!std::isfinite(v) || (bound > 0.0f && std::fabs(v) >= bound)) {
                std::ostringstream text;
                text << (std::isfinite(v) ? "output over its bound " : "output not finite: ") << v << " (bound "
                     << bound << ") at sample " << (i - from) << " of channel " << ch;
                return text.str();
            }
        }
    }
    return {};
}

// Gives prefixes such as "[direct, 44100 Hz, blocks of 64] ", with the space that separates them
// from the finding.
std::string where(const Unit& unit, float rate, const std::string& more = {}) {
    std::ostringstream text;
    text << "[" << unit.label << ", " << rate << " Hz" << (more.empty() ? "" : ", ") << more << "] ";
    return text.str();
}

// The entry's extra rates are added to either list, so the short list still covers a rate that
// only this effect supports.
std::vector<float> checkRates(const Subject& subject, bool all) {
    std::vector<float> rates;
    if (all)
        rates.assign(std::begin(kFullRates), std::end(kFullRates));
    else
        rates = {44100.0f, 96000.0f};
    rates.insert(rates.end(), subject.entry.extraRates.begin(), subject.entry.extraRates.end());
    return rates;
}

// A stream writes short forms such as 0.25, 1e+09, nan and -inf, where std::to_string would give a
// fixed six decimals.
std::string describe(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// The subject points to the global registry without owning it.
Subject registeredSubject(const std::string& id) {
    return Subject{id, &DSPLib::FxRegistry::global(), entryFor(id)};
}

// Returns a copy, so a caller may change its fields without touching the shared list. An id that
// is not listed still gets its name filled in.
ConformanceEntry entryFor(std::string_view id) {
    for (const ConformanceEntry& entry : conformanceEntries())
        if (entry.id == id)
            return entry;
    ConformanceEntry defaults;
    defaults.id = std::string(id);
    return defaults;
}

// Collects every problem without the cap of note. It asks the id table, not the registry, so an
// entry passes for an id that is known but has no effect registered.
std::vector<std::string> entryProblems(const std::vector<ConformanceEntry>& entries) {
    std::vector<std::string> problems;
    std::set<std::string> seen;
    for (const ConformanceEntry& entry : entries) {
        if (!DSPLib::findFxIdRow(entry.id))
            problems.push_back("entry \"" + entry.id + "\" names no effect id of the table");
        if (!seen.insert(entry.id).second)
            problems.push_back("entry \"" + entry.id + "\" is declared twice");
        if (entry.reason.empty())
            problems.push_back("entry \"" + entry.id + "\" gives no reason");
    }
    return problems;
}

Problems checkCreation(const Subject& subject) {
    Problems problems;
    std::unique_ptr<IFxCommon> fx = subject.registry->create(subject.id);
    // Without an effect there is nothing further to ask, so this is the check's only early end.
    if (!fx) {
        note(problems, "the registry makes no effect for this id");
        return problems;
    }
    if (subject.registry->sizeOf(subject.id) <= 0)
        note(problems, "size " + std::to_string(subject.registry->sizeOf(subject.id)) + " is not > 0");
    int32_t mode = -1;
    fx->getNumOutputChannels(mode);
    if (mode != 1 && mode != 2)
        note(problems, "getNumOutputChannels writes " + std::to_string(mode) + ", not 1 or 2");
    if (fx->getNumParameters() < 0)
        note(problems, "getNumParameters answers " + std::to_string(fx->getNumParameters()));
    // A constructor that throws becomes a finding, so the check still returns and keeps what it
    // noted before.
    try {
        DSPLib::MultiChannelFx wrapper(subject.id, *subject.registry);
        wrapper.setChannelCount(2);
        int32_t wrapped = 0;
        wrapper.getNumOutputChannels(wrapped);
        // Two channels must be reported for every effect here, mono or stereo, since the wrapper
        // was set to two.
        if (wrapped != 2)
            note(problems, "the wrapper writes mode " + std::to_string(wrapped));
    } catch (const std::exception& e) {
        note(problems, std::string("the wrapper cannot be made: ") + e.what());
    }
    return problems;
}

// The effect is never switched on, so this tests the state right after creation. The input must
// come back exactly, with no tolerance.
Problems checkBypassPassesInput(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    for (float rate : {44100.0f, 96000.0f}) {
        for (Form form : {Form::direct, Form::wrapped}) {
            // Declared ahead of the unit in this and the other checks: locals are destroyed in
            // reverse order, so the scope is in force while the effect is made and until it is
            // gone.
            zorv::test::SampleRateScope scope(rate);
            Unit unit = makeUnit(subject, form);
            setRate(*unit.fx, rate);
            Rig rig(*unit.fx, unit.channels, unit.width);
            // The wrapper's second instance takes the wrapper's enabled flag
            // when it is made, and so dips once for 3 ms on its channel:
            // through the wrapper the comparison starts after that.
            const int64_t skip = form == Form::wrapped ? kSettleFrames : 0;
            const Program program = makeProgram(rate, skip + kCycle, unit.width);
            Program out = sizedLike(program);
            rig.run(program, 0, skip + kCycle, 512, &out);
            for (int32_t ch = 0; ch < unit.channels; ++ch) {
                const auto& in = program[static_cast<size_t>(ch)];
                const auto& got = out[static_cast<size_t>(ch)];
                // Only the record's channels are compared, not the wider arrays. A sample left
                // unwritten is NaN, equals nothing and so shows up as a mismatch.
                const auto diff = std::mismatch(in.begin() + skip, in.end(), got.begin() + skip);
                if (diff.first != in.end()) {
                    std::ostringstream text;
                    text << where(unit, rate) << "a new, bypassed effect changes its input: sample "
                         << (diff.first - in.begin()) << " of channel " << ch << " is " << *diff.second << ", not "
                         << *diff.first;
                    note(problems, text.str());
                    // One finding per form and rate is enough; the second channel would mostly
                    // repeat it.
                    break;
                }
            }
        }
    }
    return problems;
}

Problems checkBoundedOutput(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    struct Pass { float rate; std::vector<int32_t> sizes; };
    const std::vector<int32_t> all(std::begin(kBlockSizes), std::end(kBlockSizes));
    std::vector<Pass> passes;
    // The full block-size matrix at two rates, the extremes at the others.
    for (float rate : kFullRates)
        passes.push_back({rate, (rate == 44100.0f || rate == 96000.0f) ? all : std::vector<int32_t>{64, 4096}});
    // A rate listed for this effect gets every block size, not just the two extremes.
    for (float rate : subject.entry.extraRates)
        passes.push_back({rate, all});
    for (float rate : kSafetyRates)
        passes.push_back({rate, {64, 4096}});
    // A full cycle, started anywhere, passes through the sine, sweep and noise sections and both
    // clicks, so each pass meets all of the material.
    const int64_t measured = kCycle;
    for (const Pass& pass : passes) {
        for (int32_t size : pass.sizes) {
            for (Form form : {Form::direct, Form::wrapped}) {
                zorv::test::SampleRateScope scope(pass.rate);
                // A new unit for every rate, size and form, so a finding belongs to its own
                // combination and not to state left by the one before.
                Unit unit = makeUnit(subject, form);
                setRate(*unit.fx, pass.rate);
                Rig rig(*unit.fx, unit.channels, unit.width);
                const Program program = makeProgram(pass.rate, kSettleFrames + measured, unit.width);
                Program out = sizedLike(program);
                enableAndSettle(*unit.fx, rig, program);
                rig.run(program, kSettleFrames, measured, size, &out);
                const std::string bad = scan(out, unit.written, kSettleFrames, measured, subject.entry.peakBound);
                if (!bad.empty())
                    note(problems, where(unit, pass.rate, "blocks of " + std::to_string(size)) + bad);
                // Each combination builds its program and settles anew, so leaving once the list
                // is full saves a good deal of work.
                if (full(problems))
                    return problems;
            }
        }
    }
    return problems;
}

Problems checkBlockSizeInvariance(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    // Two direct instances get the same program: A in blocks of 64 throughout, B in another size
    // for each segment. The entry's deterministic and blockSizeInvariant flags are not read here;
    // leaving out effects they excuse is up to the caller.
    const int64_t segment = 2 * kMaxFxFrames;
    const std::vector<int32_t> sizes{1, 17, 96, 512, 1000, 4096};
    // Lengths changing from block to block, as a host with a varying buffer hands them.
    const std::vector<int32_t> changing{5, 64, 1000, 1, 333, 4096, 17, 96, 2047, 512, 3};
    for (float rate : checkRates(subject, false)) {
        zorv::test::SampleRateScope scope(rate);
        Unit a = makeUnit(subject, Form::direct);
        Unit b = makeUnit(subject, Form::direct);
        setRate(*a.fx, rate);
        setRate(*b.fx, rate);
        Rig rigA(*a.fx, a.channels, a.width), rigB(*b.fx, b.channels, b.width);
        // About 2 s of identical 64-frame blocks, so that per-block glides settle.
        const int64_t warm = (static_cast<int64_t>(2.0 * rate) + 63) / 64 * 64;
        const Program program =
            makeProgram(rate, warm + segment * static_cast<int64_t>(sizes.size() + 1), a.width);
        Program outA = sizedLike(program), outB = sizedLike(program);
        // Both are switched on before either runs, at the same place in the program, so their
        // fade-ins line up.
        a.fx->setEnabled(true);
        b.fx->setEnabled(true);
        rigA.run(program, 0, warm, 64, nullptr);
        rigB.run(program, 0, warm, 64, nullptr);
        int64_t at = warm;
        // Runs one step past the list: six fixed sizes, then a seventh segment with changing
        // lengths, which is why the program holds sizes.size() + 1 segments. State carries over
        // from segment to segment in both instances, so a lasting difference can show again under
        // later sizes.
        for (size_t k = 0; k <= sizes.size(); ++k) {
            const bool mixed = k == sizes.size();
            rigA.run(program, at, segment, 64, &outA);
            if (mixed)
                rigB.run(program, at, segment, changing, &outB);
            else
                rigB.run(program, at, segment, sizes[k], &outB);
            double peak = 0.0;
            for (int32_t ch : a.written)
                for (int64_t i = at; i < at + segment; ++i)
                    peak = std::max(peak, static_cast<double>(std::fabs(outA[static_cast<size_t>(ch)][static_cast<size_t>(i)])));
            // Relative to the segment's highest peak over the written channels, with a floor of
            // 1e-4. Without the floor a silent segment would allow no difference at all; with it,
            // a tolerance of 1e-4 still allows 1e-8.
            const double allowed = subject.entry.invarianceTolerance * std::max(peak, 1e-4);
            for (int32_t ch : a.written) {
                for (int64_t i = at; i < at + segment; ++i) {
                    const float x = outA[static_cast<size_t>(ch)][static_cast<size_t>(i)];
                    const float y = outB[static_cast<size_t>(ch)][static_cast<size_t>(i)];
                    const double d = std::fabs(static_cast<double>(x) - static_cast<double>(y));
                    // Written as a negation so that NaN counts as a difference: d <= allowed is
                    // false for it, while d > allowed would be false as well and hide it.
                    if (!(d <= allowed)) {
                        std::ostringstream text;
                        text << "[" << rate << " Hz] block sizes differ: blocks of "
                             << (mixed ? std::string("changing length") : std::to_string(sizes[k]))
                             << " give " << y << " where blocks of 64 give " << x << " (allowed difference " << allowed
                             << ") at sample " << (i - at) << " of channel " << ch;
                        note(problems, text.str());
                        // Leaves the sample loop only, so each channel reports its first
                        // difference in a segment.
                        break;
                    }
                }
            }
            if (full(problems))
                return problems;
            at += segment;
        }
    }
    return problems;
}

// Counts allocations during processBlock alone. Creation, setRate and setEnabled happen outside
// the guard and may allocate.
Problems checkNoAllocation(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    for (float rate : checkRates(subject, true)) {
        for (Form form : {Form::direct, Form::wrapped}) {
            zorv::test::SampleRateScope scope(rate);
            Unit unit = makeUnit(subject, form);
            setRate(*unit.fx, rate);
            Rig rig(*unit.fx, unit.channels, unit.width);
            const Program program = makeProgram(rate, 2 * kCycle, unit.width);
            int64_t at = 0;
            // The inner braces keep the guard around the single block. The count is taken before
            // it ends, and the message is put together afterwards, because building strings
            // allocates too.
            auto guarded = [&](int32_t frames, const char* what) {
                std::size_t count = 0;
                {
                    zorv::test::AllocationGuard guard;
                    guard.expectAllocations();
                    rig.block(program, at, frames, nullptr);
                    count = guard.allocations();
                }
                at += frames;
                if (count > 0)
                    note(problems, where(unit, rate) + std::to_string(count) + " allocation(s) in processBlock (" +
                                       what + ", " + std::to_string(frames) + " frames)");
            };
            // There is no settling run first, so work that an effect puts off until its first
            // block after a rate change is caught here.
            guarded(64, "first block after sampleRateChanged");
            guarded(512, "bypassed, new block size");
            unit.fx->setEnabled(true);
            // 24 blocks of 64 are 1536 frames, about 35 ms at 44.1 kHz and 8 ms at 192 kHz.
            for (int i = 0; i < 24; ++i)
                guarded(64, "switching on");
            // 64 and 17 come again after 4096, which also covers going back from the longest size
            // to short ones.
            for (int32_t frames : {1, 17, 96, 512, 1000, 4096, 64, 17})
                guarded(frames, "new block size");
            unit.fx->setEnabled(false);
            for (int i = 0; i < 24; ++i)
                guarded(64, "switching off");
            // Here the change from off to on falls into one 4096-frame block, where the runs above
            // met it in short ones.
            unit.fx->setEnabled(true);
            guarded(4096, "switch point inside a long block");
            guarded(4096, "fade-in");
            if (full(problems))
                return problems;
        }
    }
    return problems;
}

Problems checkParameterAbuse(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    const float rate = 44100.0f;
    zorv::test::SampleRateScope scope(rate);
    Unit unit = makeUnit(subject, Form::direct);
    const int32_t count = unit.fx->getNumParameters();
    // The values of the new effect are kept before anything is set, to restore each parameter
    // after its turn.
    std::vector<float> initial;
    for (int32_t i = 0; i < count; ++i)
        initial.push_back(unit.fx->getParameter(i));
    setRate(*unit.fx, rate);
    Rig rig(*unit.fx, unit.channels, unit.width);
    const Program program = makeProgram(rate, 4 * kCycle, unit.width);
    Program out = sizedLike(program);
    enableAndSettle(*unit.fx, rig, program);
    const float inf = std::numeric_limits<float>::infinity();
    // Ordinary settings come first, then values outside 0 to 1, a huge one and the non-finite
    // ones. For all of them the output must stay finite and under the entry's bound.
    const float values[] = {0.0f, 0.25f, 0.5f, 1.0f, -1.0f, 2.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    const int64_t length = static_cast<int64_t>(program[0].size());
    int64_t at = kSettleFrames;
    for (int32_t i = 0; i < count && !full(problems); ++i) {
        for (float v : values) {
            unit.fx->setParameter(i, v);
            rig.run(program, at, 512, 256, &out);
            const std::string bad = scan(out, unit.written, at, 512, subject.entry.peakBound);
            // The position wraps at the program's length, as an effect with many parameters runs
            // through more frames than the program has. out is overwritten in step, and each scan
            // follows its own run directly.
            at = (at + 512) % length;
            if (!bad.empty()) {
                note(problems, "[44100 Hz] parameter " + std::to_string(i) + " = " + describe(v) + ": " + bad);
                // Skips the remaining values of this parameter, but the restore below still takes
                // place, so the next one starts from the initial setting.
                break;
            }
        }
        unit.fx->setParameter(i, initial[static_cast<size_t>(i)]);
        const int64_t after = 2 * kMaxFxFrames;
        rig.run(program, at, after, 512, &out);
        // The bound of 0 asks only for finite samples: a loud tail may still be dying away after
        // the restore, but a NaN or infinity that stuck in a filter or delay must not appear.
        const std::string bad = scan(out, unit.written, at, after, 0.0f);
        at = (at + after) % length;
        if (!bad.empty())
            note(problems, "[44100 Hz] after parameter " + std::to_string(i) + " was restored to " +
                               describe(initial[static_cast<size_t>(i)]) + ": " + bad);
    }
    return problems;
}

Problems checkIndexRule(const Subject& subject) {
    Problems problems;
    for (Form form : {Form::direct, Form::wrapped}) {
        Unit unit = makeUnit(subject, form);
        IFxCommon& fx = *unit.fx;
        const int32_t count = fx.getNumParameters();
        // Compares bit patterns instead of floats: a parameter that reads NaN would otherwise
        // differ from itself, and a change from 0 to -0 would go unseen.
        auto bitsOf = [&] {
            std::vector<uint32_t> bits;
            for (int32_t i = 0; i < count; ++i) {
                const float v = fx.getParameter(i);
                uint32_t b = 0;
                std::memcpy(&b, &v, 4);
                bits.push_back(b);
            }
            return bits;
        };
        const std::vector<uint32_t> before = bitsOf();
        // The nearest index on either side of the valid range and the two extremes of int32_t. For
        // an effect with 5 parameters these are -1, 5, INT_MIN and INT_MAX.
        const int32_t bad[] = {-1, count, INT_MIN, INT_MAX};
        for (int32_t index : bad)
            fx.setParameter(index, 0.77f);
        // Reading comes after all the sets, so an effect that stored 0.77 under a wrong index
        // would answer it here.
        for (int32_t index : bad) {
            const float v = fx.getParameter(index);
            if (v != 0.0f || std::isnan(v))
                note(problems, "[" + unit.label + "] getParameter(" + std::to_string(index) + ") answers " +
                                   describe(v) + ", not 0");
        }
        const std::vector<uint32_t> after = bitsOf();
        for (int32_t i = 0; i < count; ++i)
            if (before[static_cast<size_t>(i)] != after[static_cast<size_t>(i)]) {
                note(problems, "[" + unit.label + "] a set at an index outside 0.." + std::to_string(count - 1) +
                                   " changed parameter " + std::to_string(i));
                break;
            }
        // Texts and names are asked for at the wrong indices too. What they contain is left open;
        // only their length is limited.
        std::vector<int32_t> indices(bad, bad + 4);
        for (int32_t i = 0; i < count; ++i)
            indices.push_back(i);
        for (int32_t index : indices) {
            const std::wstring text = fx.getParameterText(index);
            const std::wstring name = fx.getParameterName(index);
            if (text.size() > static_cast<size_t>(kFormatLimit) || name.size() > static_cast<size_t>(kFormatLimit))
                note(problems, "[" + unit.label + "] text or name of index " + std::to_string(index) + " is longer than " +
                                   std::to_string(kFormatLimit) + " characters");
        }
    }
    return problems;
}

Problems checkTempoRule(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    const float rate = 44100.0f;
    for (Form form : {Form::direct, Form::wrapped}) {
        zorv::test::SampleRateScope scope(rate);
        Unit unit = makeUnit(subject, form);
        setRate(*unit.fx, rate);
        Rig rig(*unit.fx, unit.channels, unit.width);
        const Program program = makeProgram(rate, 2 * kCycle, unit.width);
        Program out = sizedLike(program);
        enableAndSettle(*unit.fx, rig, program);
        // A valid tempo goes in first, so that the loop can tell a refused value by 120 still
        // being read back.
        unit.fx->setTempo(120.0f);
        if (unit.fx->getTempo() != 120.0f)
            note(problems, "[" + unit.label + "] setTempo(120) is not taken: getTempo answers " +
                               describe(unit.fx->getTempo()));
        int64_t at = kSettleFrames;
        const float inf = std::numeric_limits<float>::infinity();
        // Each of these must leave the tempo as it was. A NaN that got through is noticed as well,
        // since NaN != 120 is true. The 1024 frames after each set show whether it harmed the
        // sound in some other way.
        for (float bpm : {0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
            unit.fx->setTempo(bpm);
            if (unit.fx->getTempo() != 120.0f)
                note(problems, "[" + unit.label + "] setTempo(" + describe(bpm) + ") changed the tempo to " +
                                   describe(unit.fx->getTempo()));
            rig.run(program, at, 1024, 512, &out);
            const std::string bad = scan(out, unit.written, at, 1024, subject.entry.peakBound);
            if (!bad.empty())
                note(problems, "[" + unit.label + "] after setTempo(" + describe(bpm) + "): " + bad);
            at += 1024;
        }
    }
    return problems;
}

Problems checkRateChanges(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    for (Form form : {Form::direct, Form::wrapped}) {
        zorv::test::SampleRateScope scope(44100.0f);
        Unit unit = makeUnit(subject, form);
        setRate(*unit.fx, 44100.0f);
        Rig rig(*unit.fx, unit.channels, unit.width);
        // One program made for 44100 Hz serves all the rates; at the others it merely plays at a
        // different pitch, which does not matter for a test of finite, bounded output.
        const Program program = makeProgram(44100.0, 4 * kCycle, unit.width);
        Program out = sizedLike(program);
        enableAndSettle(*unit.fx, rig, program);
        int64_t at = kSettleFrames;
        // Goes up, then to the lowest, then back to the start, while the effect stays switched on.
        // Nothing settles in between, so the first samples after each change are scanned too.
        for (float rate : {96000.0f, 32000.0f, 44100.0f}) {
            setRate(*unit.fx, rate);
            const int64_t length = 2 * kMaxFxFrames;
            rig.run(program, at, length, 512, &out);
            const std::string bad = scan(out, unit.written, at, length, subject.entry.peakBound);
            if (!bad.empty())
                note(problems, where(unit, rate, "after a rate change") + bad);
            at += length;
        }
    }
    return problems;
}

Problems checkMetersAndData(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    constexpr int32_t kCanary = 64;
    constexpr uint8_t kFill = 0xA5;
    // 64 MiB. A reported size is held to this before a buffer of that size is allocated, so a
    // nonsense answer becomes a finding and not an attempt at a huge allocation.
    constexpr int32_t kLargest = 1 << 26;
    for (Form form : {Form::direct, Form::wrapped}) {
        zorv::test::SampleRateScope scope(44100.0f);
        Unit unit = makeUnit(subject, form);
        setRate(*unit.fx, 44100.0f);
        Rig rig(*unit.fx, unit.channels, unit.width);
        const Program program = makeProgram(44100.0, kCycle, unit.width);
        // Audio runs first, so the meters are read from an effect that has processed signal.
        enableAndSettle(*unit.fx, rig, program);
        IFxCommon& fx = *unit.fx;
        // Pairs a size query with its copy call, so that meters and data go through the same tests
        // below. The lambdas capture nothing and therefore convert to these function pointers.
        struct Block {
            const char* name;
            int32_t (*size)(IFxCommon&, int32_t);
            bool (*copy)(IFxCommon&, int32_t, uint8_t*, int32_t);
        };
        const Block blocks[] = {
            {"meter", [](IFxCommon& f, int32_t k) { return f.getMeterKind(k); },
             [](IFxCommon& f, int32_t k, uint8_t* d, int32_t s) { return f.getMeterValue(k, d, s); }},
            {"data", [](IFxCommon& f, int32_t k) { return f.getIRLength(k); },
             [](IFxCommon& f, int32_t k, uint8_t* d, int32_t s) { return f.copyIR(k, d, s); }},
        };
        // Asks for 16 kinds whether or not the effect has them; a kind reported with size 0 must
        // still leave the buffer alone.
        for (int32_t kind = 0; kind < 16; ++kind) {
            for (const Block& block : blocks) {
                const std::string at = "[" + unit.label + "] " + block.name + " kind " + std::to_string(kind) + ": ";
                const int32_t size = block.size(fx, kind);
                if (size < 0 || size > kLargest) {
                    note(problems, at + "reported size " + std::to_string(size));
                    continue;
                }
                // The size given is ample, at least 64, so the null destination is the only ground
                // for refusing.
                if (block.copy(fx, kind, nullptr, std::max(size, 64)))
                    note(problems, at + "a null destination answers true");
                // Fill bytes stand on both sides of the target: for a size of 4 the buffer has 132
                // bytes and the effect may write only bytes 64 to 67.
                std::vector<uint8_t> buffer(static_cast<size_t>(size + 2 * kCanary));
                uint8_t* start = buffer.data() + kCanary;
                // True while every byte outside the first `from` bytes of the target still holds
                // the fill value.
                auto intactFrom = [&](int32_t from) {
                    for (size_t i = 0; i < buffer.size(); ++i) {
                        const bool inside = static_cast<int64_t>(i) >= kCanary &&
                                            static_cast<int64_t>(i) < kCanary + static_cast<int64_t>(from);
                        if (!inside && buffer[i] != kFill)
                            return false;
                    }
                    return true;
                };
                std::fill(buffer.begin(), buffer.end(), kFill);
                block.copy(fx, kind, start, size);
                if (!intactFrom(size))
                    note(problems, at + "writes outside its reported size of " + std::to_string(size) +
                                       " bytes (a canary byte changed)");
                if (size > 0) {
                    // Filled again because the copy above has rightly changed the target. With
                    // size - 1 allowed, the target's last byte now counts as a canary: for a size
                    // of 4, byte 67 must stay untouched and the call must answer false.
                    std::fill(buffer.begin(), buffer.end(), kFill);
                    if (block.copy(fx, kind, start, size - 1))
                        note(problems, at + "one byte less than its size answers true");
                    if (!intactFrom(size - 1))
                        note(problems, at + "one byte less than its size: writes past the given size (a canary byte changed)");
                }
            }
            const uint8_t data[16] = {};
            // The null source comes with a valid size and the bad sizes with a valid source, so
            // each refusal has just one cause.
            if (fx.setIR(kind, nullptr, 16))
                note(problems, "[" + unit.label + "] setIR kind " + std::to_string(kind) + " takes a null source");
            if (fx.setIR(kind, data, 0) || fx.setIR(kind, data, -4))
                note(problems, "[" + unit.label + "] setIR kind " + std::to_string(kind) + " takes a size <= 0");
            if (full(problems))
                return problems;
        }
    }
    return problems;
}

Problems checkWrapperChannels(const Subject& subject) {
    ScopedDenormalGuard denormals;
    Problems problems;
    const float rate = 44100.0f;
    zorv::test::SampleRateScope scope(rate);
    Unit unit = makeUnit(subject, Form::wrapped);
    // The cast holds because makeUnit puts a MultiChannelFx into every wrapped unit.
    auto& wrapper = static_cast<DSPLib::MultiChannelFx&>(*unit.fx);
    setRate(wrapper, rate);
    // Mode 1 means a mono effect, which the wrapper runs as one instance per channel; only there
    // can two copies be compared.
    if (wrapper.getMode() == 1) {
        // Both channels get the same signal: two identical instances give identical outputs.
        Rig rig(wrapper, 2, 2);
        const Program program = makeProgram(rate, kSettleFrames + 2 * kCycle, 2, true);
        Program out = sizedLike(program);
        enableAndSettle(wrapper, rig, program);
        rig.run(program, kSettleFrames, 2 * kCycle, std::vector<int32_t>{64, 1000, 17, 4096}, &out);
        // Two NaNs count as equal here, so that they are reported by the scan below as not finite
        // and not as a difference between channels. Everything else must match exactly.
        const auto diff = std::mismatch(out[0].begin() + kSettleFrames, out[0].end(), out[1].begin() + kSettleFrames,
                                        [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
        // Either flag excuses the effect from this comparison only; the scan that follows still
        // applies to it.
        if (subject.entry.deterministic && subject.entry.copiesAlike && diff.first != out[0].end()) {
            std::ostringstream text;
            text << "[wrapped] the two channels of one signal differ at sample "
                 << (diff.first - out[0].begin() - kSettleFrames) << ": " << *diff.first << " and " << *diff.second;
            note(problems, text.str());
        }
        const std::string bad = scan(out, {0, 1}, kSettleFrames, 2 * kCycle, subject.entry.peakBound);
        if (!bad.empty())
            note(problems, "[wrapped, two channels] " + bad);
    } else {
        // A stereo effect also runs a one-channel record (with the full width
        // of pointers a dual-path effect needs).
        Rig rig(wrapper, 1, unit.width);
        const Program program = makeProgram(rate, kSettleFrames + kCycle, unit.width);
        Program out = sizedLike(program);
        enableAndSettle(wrapper, rig, program);
        rig.run(program, kSettleFrames, kCycle, 512, &out);
        // The written outputs are worked out again for one channel, as the unit's own list is for
        // two: a dual-path split in arrays of four is scanned at 0 and 2.
        const std::string bad =
            scan(out, writtenChannels(subject.entry, 1, unit.width), kSettleFrames, kCycle, subject.entry.peakBound);
        if (!bad.empty())
            note(problems, "[wrapped, one-channel record] " + bad);
    }
    return problems;
}

// Runs no audio and sets no rate, so texts and names must already be there in a newly made effect,
// both direct and through the wrapper.
Problems checkTextsAndNames(const Subject& subject) {
    Problems problems;
    for (Form form : {Form::direct, Form::wrapped}) {
        Unit unit = makeUnit(subject, form);
        IFxCommon& fx = *unit.fx;
        for (int32_t i = 0; i < fx.getNumParameters() && !full(problems); ++i) {
            if (fx.getParameterText(i).empty())
                note(problems, "[" + unit.label + "] parameter " + std::to_string(i) + " has an empty text");
            if (fx.getParameterName(i).empty())
                note(problems, "[" + unit.label + "] parameter " + std::to_string(i) + " has an empty name");
        }
    }
    return problems;
}

}  // namespace zorv::conformance
