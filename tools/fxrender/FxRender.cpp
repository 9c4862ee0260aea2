/*
 * Renders a WAV file through a chain of effects, or prints the known ids or one effect's
 * parameters. run parses the arguments into an Options and picks one of the three jobs; helpers
 * hand back a Failure, which run alone prints and turns into the exit status. For a render, the
 * command line and the input are checked first, then the process-wide rate is set, the chain
 * built, the whole output computed in memory and written last. The rate must be set before
 * buildChain, because effects read it when they are made.
 */
#include "tools/fxrender/FxRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>

#include "dsp/framework/WideText.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"
#include "tools/wavio/WavIo.h"

namespace zorv::fxrender {

namespace {

// Every record's arrays hold this many pointers, the file's channels first:
// the dual-path effects read and write path B at channel c + 2.
constexpr int32_t kRecordWidth = 4;
// The rates the processor runs at: the only ones an effect is built for.
constexpr int kRates[] = {32000, 44100, 48000, 88200, 96000};
constexpr double kDefaultPreroll = 0.2;
// Bounds the tail and the pre-roll alike. At 96000 Hz it comes to 345600000 frames, so frame
// counts are held in 64 bits. The message in parseSeconds spells the same limit out as text.
constexpr double kMaxSeconds = 3600.0;

// The limits and defaults here are plain text, not built from the constants or from Options, so a
// change to either has to be repeated by hand.
const char* const kUsageText =
    "usage: fxrender --list\n"
    "       fxrender --params ID\n"
    "       fxrender IN.wav OUT.wav --fx ID[:INDEX=VALUE,...] [--fx ...]\n"
    "                [--block N] [--tail SECONDS] [--preroll SECONDS]\n"
    "  IN: 16/24/32-bit PCM or 32-bit float WAV, mono or stereo, 32000/44100/48000/88200/96000 Hz\n"
    "  OUT: 32-bit float WAV, same rate and channels, length = input + tail\n"
    "  --block N         frames per block, 1..4096 (512)\n"
    "  --tail SECONDS    silence rendered after the input (0)\n"
    "  --preroll SECONDS silence run through the chain before the input, not written (0.2)\n"
    "  exit status: 0 done, 1 bad file, 2 bad command line, 3 written but not finite\n";

using zorv::fxload::EffectRequest;
using zorv::fxload::ParameterSetting;

// The member initializers are the defaults for flags that are not given. The order of files and
// chain matters: the first file is the input, the second the output, and the effects run in the
// order of their --fx flags.
struct Options {
    bool help = false;
    bool list = false;
    // Being set is what selects the parameter listing, so an empty id still counts as given and is
    // then looked up like any other.
    std::optional<std::string> paramsId;
    std::vector<std::string> files;
    std::vector<EffectRequest> chain;
    int32_t block = 512;
    double tail = 0.0;
    double preroll = kDefaultPreroll;
};

// A failure with its exit status; the message names the cause.
struct Failure {
    int status;
    std::string message;
};

std::string utf8(const std::wstring& text) { return DSPLib::wideToUtf8(text); }

// The shortest text that reads back as the same float.
std::string floatText(float v) {
    char text[32];
    // Nine significant digits identify any float, so this text is the fallback when no shorter one
    // reads back equal. For 0.1f the first try, "0.1", already does. A NaN equals nothing, itself
    // included, and ends up with the fallback.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    for (int digits = 1; digits < 9; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(shorter, nullptr) == v)
            return shorter;
    }
    return text;
}

std::optional<Failure> parseSeconds(const std::string& flag, const std::string& text, double& seconds) {
    // Both ends of the range are allowed. The parser has already refused NaN and infinity, so the
    // two comparisons settle the rest.
    if (!fxload::parseFiniteNumber(text, seconds) || seconds < 0.0 || seconds > kMaxSeconds)
        return Failure{kUsage, flag + " takes seconds from 0 to 3600, not \"" + text + "\""};
    return std::nullopt;
}

// Only the form of each argument is checked here. The number of files, the presence of an effect
// and the ids are left to render, since --list and --params need none of them. A value flag given
// twice keeps the last value, while --fx adds to the chain each time.
std::optional<Failure> parseOptions(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Flags take their value as the next argument or after '='.
        std::string flag = arg;
        std::optional<std::string> attached;
        // rfind from position 0 is a starts-with test. Only the first '=' splits, so
        // "--fx=VESK.Splitter:0=0.001" becomes the flag --fx with the value
        // "VESK.Splitter:0=0.001". A file name with '=' in it stays whole because it does not
        // start with two dashes.
        if (arg.rfind("--", 0) == 0) {
            if (const size_t equals = arg.find('='); equals != std::string::npos) {
                flag = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        }
        // Takes the attached value, or else the next argument, and then advances i so that the
        // loop does not read that argument again as a flag or a file. Call it once per flag. The
        // next argument is taken whatever it looks like, even with a leading dash.
        auto value = [&](std::string& out) -> std::optional<Failure> {
            if (attached) {
                out = *attached;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                return Failure{kUsage, flag + " needs a value"};
            }
            return std::nullopt;
        };
        std::string text;
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--list") {
            options.list = true;
        } else if (flag == "--params") {
            if (auto f = value(text))
                return f;
            options.paramsId = text;
        } else if (flag == "--fx") {
            if (auto f = value(text))
                return f;
            EffectRequest request;
            if (auto refused = fxload::parseEffectRequest(text, request))
                return Failure{kUsage, *refused};
            options.chain.push_back(std::move(request));
        } else if (flag == "--block") {
            if (auto f = value(text))
                return f;
            long block = 0;
            // parseDecimal has no lower limit beyond refusing a sign, so zero needs its own test:
            // a block of 0 would keep renderChain's position from ever advancing.
            if (!fxload::parseDecimal(text, kMaxFxFrames, block) || block < 1)
                return Failure{kUsage, "block size \"" + text + "\" is outside 1..4096"};
            options.block = static_cast<int32_t>(block);
        } else if (flag == "--tail") {
            if (auto f = value(text))
                return f;
            if (auto f = parseSeconds("--tail", text, options.tail))
                return f;
        } else if (flag == "--preroll") {
            if (auto f = value(text))
                return f;
            if (auto f = parseSeconds("--preroll", text, options.preroll))
                return f;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Failure{kUsage, "unknown option \"" + arg + "\""};
        } else {
            options.files.push_back(arg);
        }
    }
    return std::nullopt;
}

void listIds(const DSPLib::FxRegistry& registry, std::ostream& out) {
    // makeFxIdList's order: the ids' bytes.
    for (const std::string& id : registry.ids())
        out << id << '\n';
}

// The id is looked up before the wrapper is created, so an unknown one gets a message with a hint.
// No parameter is set on the new effect, so the values printed are its defaults. An unknown id
// answers kFailed here, but kUsage in render.
std::optional<Failure> printParameters(const DSPLib::FxRegistry& registry, const std::string& id, std::ostream& out) {
    if (!registry.factory(id))
        return Failure{kFailed, "unknown effect id \"" + id + "\" (fxrender --list prints the ids)"};
    DSPLib::MultiChannelFx fx(id, registry);
    out << "index\tname\tdefault\ttext\n";
    for (int32_t i = 0; i < fx.getNumParameters(); ++i)
        out << i << '\t' << utf8(fx.getParameterName(i)) << '\t' << floatText(fx.getParameter(i)) << '\t'
            << utf8(fx.getParameterText(i)) << '\n';
    return std::nullopt;
}

std::optional<Failure> checkInput(const std::string& path, const wav::Audio& audio) {
    // Two channels are also what the record width allows: path B of channel 1 lies at index 3, the
    // last of the kRecordWidth pointers.
    if (audio.channelCount() > 2)
        return Failure{kFailed, path + ": " + std::to_string(audio.channelCount()) +
                                    " channels; only mono and stereo files are rendered"};
    if (std::find(std::begin(kRates), std::end(kRates), audio.sampleRate) == std::end(kRates))
        return Failure{kFailed, path + ": unsupported sample rate " + std::to_string(audio.sampleRate) +
                                    " Hz (32000, 44100, 48000, 88200 or 96000)"};
    // With non-finite samples refused here, one found in the output can be put down to the chain,
    // as render's message does.
    for (int64_t i = 0; i < audio.frames(); ++i)
        for (int ch = 0; ch < audio.channelCount(); ++ch)
            if (!std::isfinite(audio.channels[static_cast<size_t>(ch)][static_cast<size_t>(i)]))
                return Failure{kFailed, path + ": the sample at frame " + std::to_string(i) + " (channel " +
                                            std::to_string(ch) + ") is not a finite number"};
    return std::nullopt;
}

// Joins the requests as they were typed, so the text can be given back to the command line.
std::string chainText(const std::vector<EffectRequest>& chain) {
    std::string text;
    for (const EffectRequest& request : chain)
        text += (text.empty() ? "--fx " : " --fx ") + request.text;
    return text;
}

// Creates, sets up and enables each effect as the signal path does, and
// reports what it set in the form the command line takes.
std::optional<Failure> buildChain(const Options& options, const DSPLib::FxRegistry& registry, int32_t channels,
                                  std::vector<std::unique_ptr<DSPLib::MultiChannelFx>>& chain, std::ostream& out) {
    // The first refused setting ends the build. The effects made so far are released with their
    // unique_ptrs, and no output file has been touched yet.
    for (size_t k = 0; k < options.chain.size(); ++k) {
        const EffectRequest& request = options.chain[k];
        auto fx = std::make_unique<DSPLib::MultiChannelFx>(request.id, registry);
        fx->setChannelCount(channels);
        out << "fxrender: effect " << (k + 1) << ": " << request.id << " ("
            << (fx->getMode() == 2 ? "stereo" : "mono, one instance per channel") << ", " << fx->getNumParameters()
            << " parameters)\n";
        // Each index is checked against the count at that moment: an effect
        // that shows the knobs of its type changes its count with the type.
        for (const ParameterSetting& s : request.settings) {
            if (auto refused = fxload::applySetting(*fx, request, s))
                return Failure{kUsage, *refused};
            // Shows the requested value beside the effect's own text for the parameter, so a value
            // the effect displays differently can be spotted.
            out << "fxrender:   parameter " << s.index << " \"" << utf8(fx->getParameterName(s.index))
                << "\" = " << floatText(s.value) << ", shown as \"" << utf8(fx->getParameterText(s.index)) << "\"\n";
        }
        // Enabled only after its settings are made, in the same order as LoadRig documents for its
        // effects.
        fx->setEnabled(true);
        chain.push_back(std::move(fx));
    }
    return std::nullopt;
}

// Pre-roll, file and tail as one stream through the chain, cut into blocks of
// the chosen size; only the file and the tail reach the output.
//
// Every effect is handed kRecordWidth pointers per array with the file's
// channel count as the record's: the channels above the file's are scratch
// channels that start each block silent and travel through the chain with the
// others, copied from input to output before every effect. So an effect that
// does not write them passes them on: a splitter's path B reaches the mixer
// after it, an effect between the two plays on path A only, and the file gets
// the real channels.
void renderChain(std::vector<std::unique_ptr<DSPLib::MultiChannelFx>>& chain, const wav::Audio& input,
                 int64_t preroll, int64_t tail, int32_t block, wav::Audio& output) {
    const int32_t channels = input.channelCount();
    const int64_t frames = input.frames();
    // Positions count from the start of the pre-roll. One second at 48000 Hz with 0.2 s of
    // pre-roll and no tail gives 9600 + 48000 = 57600 frames: 112 blocks of 512 and a last one of
    // 256.
    const int64_t total = preroll + frames + tail;
    output.sampleRate = input.sampleRate;
    output.channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames + tail)));

    // Two buffers that trade places per effect, so that every effect gets
    // distinct inputs and outputs, and a third array with its dry input.
    std::vector<std::vector<float>> buffers[2], dry;
    std::vector<float*> pointers[2], dryPointers;
    for (int32_t ch = 0; ch < kRecordWidth; ++ch) {
        for (int b = 0; b < 2; ++b)
            buffers[b].emplace_back(static_cast<size_t>(block), 0.0f);
        dry.emplace_back(static_cast<size_t>(block), 0.0f);
    }
    // The arrays are not resized after this point, so the pointers hold for the whole render.
    for (int32_t ch = 0; ch < kRecordWidth; ++ch) {
        for (int b = 0; b < 2; ++b)
            pointers[b].push_back(buffers[b][static_cast<size_t>(ch)].data());
        dryPointers.push_back(dry[static_cast<size_t>(ch)].data());
    }
    const size_t bytes = sizeof(float) * static_cast<size_t>(block);

    // Both guards last until the function returns. They are declared after the buffers and so
    // destroyed before them, which keeps the allocation and release of the buffers outside the
    // marked stretch.
    ScopedDenormalGuard denormals;
    realtime::ScopedAudioThreadMark audioThread;
    for (int64_t pos = 0; pos < total; pos += block) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - pos));
        for (int32_t ch = 0; ch < channels; ++ch) {
            float* in = pointers[0][static_cast<size_t>(ch)];
            const std::vector<float>& source = input.channels[static_cast<size_t>(ch)];
            for (int32_t i = 0; i < n; ++i) {
                // Negative during the pre-roll and at least frames in the tail; both read as
                // silence. With 9600 frames of pre-roll, the block at position 9216 runs from -384
                // to 127: 384 silent samples, then the first 128 of the file.
                const int64_t at = pos + i - preroll;
                in[i] = (at >= 0 && at < frames) ? source[static_cast<size_t>(at)] : 0.0f;
            }
        }
        // An effect may have left path B in these channels during the last block, and it would
        // leak into this one if they were not cleared.
        for (int32_t ch = channels; ch < kRecordWidth; ++ch)
            std::memset(pointers[0][static_cast<size_t>(ch)], 0, bytes);
        // Names the buffer that holds the newest signal: the input at first, then the output of
        // the latest effect.
        int current = 0;
        for (auto& fx : chain) {
            for (int32_t ch = 0; ch < kRecordWidth; ++ch)
                std::memcpy(dryPointers[static_cast<size_t>(ch)], pointers[current][static_cast<size_t>(ch)],
                            sizeof(float) * static_cast<size_t>(n));
            // The other buffer still holds an older stage or the previous block, so an effect that
            // leaves a scratch channel alone would otherwise pass on stale samples. The real
            // channels are not filled in like this: the effect has to write them.
            for (int32_t ch = channels; ch < kRecordWidth; ++ch)
                std::memcpy(pointers[1 - current][static_cast<size_t>(ch)], pointers[current][static_cast<size_t>(ch)],
                            sizeof(float) * static_cast<size_t>(n));
            // The record states the real channel count, although each array has kRecordWidth
            // pointers. The frame count is n, which is below the block size for a short last
            // block.
            fx->processBlock(FxBlock{channels, n, pointers[current].data(), pointers[1 - current].data(),
                                     dryPointers.data()});
            current = 1 - current;
        }
        for (int32_t ch = 0; ch < channels; ++ch) {
            const float* result = pointers[current][static_cast<size_t>(ch)];
            std::vector<float>& target = output.channels[static_cast<size_t>(ch)];
            for (int32_t i = 0; i < n; ++i) {
                const int64_t at = pos + i - preroll;
                // Drops the pre-roll. No upper test is needed: pos + i stays below total, so at
                // stays below frames + tail, the length of the target.
                if (at >= 0)
                    target[static_cast<size_t>(at)] = result[i];
            }
        }
    }
}

// Runs every check that needs no audio first, then reads the input, and opens the output only once
// the whole result is in memory. A Failure carries its own status; the status argument is written
// only on full success.
std::optional<Failure> render(const Options& options, const DSPLib::FxRegistry& registry, std::ostream& out,
                              int& status) {
    if (options.files.size() != 2)
        return Failure{kUsage, options.files.size() < 2 ? "IN.wav and OUT.wav are needed"
                                                        : "one IN.wav and one OUT.wav, not " +
                                                              std::to_string(options.files.size()) + " files"};
    if (options.chain.empty())
        return Failure{kUsage, "no effect: give at least one --fx ID"};
    // All ids are looked up before the input is read, so a misspelled last effect costs no file
    // reading and no partly built chain.
    for (const EffectRequest& request : options.chain)
        if (!registry.factory(request.id))
            return Failure{kUsage, "unknown effect id \"" + request.id + "\" (fxrender --list prints the ids)"};
    const std::string& inPath = options.files[0];
    const std::string& outPath = options.files[1];

    wav::Audio input;
    wav::Layout layout;
    std::string error;
    if (!wav::readWavFile(inPath, input, error, &layout))
        return Failure{kFailed, inPath + ": " + error};
    if (auto f = checkInput(inPath, input))
        return f;
    const int32_t channels = input.channelCount();
    // Rounds to the nearest frame instead of truncating, so a product that lands just beside a
    // whole number still gives it: 0.2 s at 44100 Hz is 8820 frames.
    const int64_t tail = std::llround(options.tail * input.sampleRate);
    const int64_t preroll = std::llround(options.preroll * input.sampleRate);
    // Checked before the rendering, which could be long. The pre-roll is left out of the sum
    // because it is never written.
    if (!wav::fitsInWav(input.frames() + tail, channels, wav::SampleFormat::float32))
        return Failure{kFailed, outPath + ": input and tail are too long for a WAV file"};
    out << "fxrender: " << inPath << ": " << input.sampleRate << " Hz, " << channels
        << (channels == 1 ? " channel, " : " channels, ") << input.frames() << " frames, "
        << wav::formatName(layout.format) << (layout.header == wav::Header::extensible ? " (extensible)" : "")
        << '\n';

    // Effects design themselves for the process-wide rate when they are made.
    LibCommon::setSharedSampleRate(static_cast<float>(input.sampleRate));
    std::vector<std::unique_ptr<DSPLib::MultiChannelFx>> chain;
    if (auto f = buildChain(options, registry, channels, chain, out))
        return f;

    wav::Audio output;
    renderChain(chain, input, preroll, tail, options.block, output);

    // Non-finite output is written all the same, so it can be inspected.
    std::optional<Failure> nonFinite;
    float peak = 0.0f;
    // Stops at the first non-finite sample, frame by frame, so the message names the earliest one.
    // The peak then covers only the samples before it, which is why it is not printed in that
    // case.
    for (int64_t i = 0; i < output.frames() && !nonFinite; ++i)
        for (int32_t ch = 0; ch < channels; ++ch) {
            const float v = output.channels[static_cast<size_t>(ch)][static_cast<size_t>(i)];
            if (!std::isfinite(v)) {
                nonFinite = Failure{kNonFiniteOutput, "the chain " + chainText(options.chain) +
                                                          " gave a non-finite sample at output frame " +
                                                          std::to_string(i) + " (channel " + std::to_string(ch) +
                                                          "); " + outPath + " is written all the same"};
                break;
            }
            peak = std::max(peak, std::fabs(v));
        }
    // A failed write takes precedence over a non-finite result: the status is then 1, not 3, as
    // the latter promises a written file.
    if (!wav::writeWavFile(outPath, output, wav::SampleFormat::float32, wav::Header::plain, error))
        return Failure{kFailed, error};
    out << "fxrender: " << outPath << ": " << output.frames() << " frames (" << tail << " of tail), 32-bit float";
    if (!nonFinite) {
        char level[48];
        // The floor keeps log10 away from zero, so a silent output shows as -600.00 dBFS. A peak
        // of 0.5 shows as -6.02.
        std::snprintf(level, sizeof level, ", peak %.2f dBFS", 20.0 * std::log10(std::max(1e-30, double{peak})));
        out << level;
    }
    // Options left at their defaults are spelled out as well, as in "--block 512 --tail 0
    // --preroll 0.2", so the line does not depend on what the defaults are.
    out << "\nfxrender: again: fxrender " << inPath << ' ' << outPath << ' ' << chainText(options.chain)
        << " --block " << options.block << " --tail " << options.tail << " --preroll " << options.preroll << '\n';
    // Returned only now, after the file and the report are out, so that run can add the error and
    // answer kNonFiniteOutput.
    if (nonFinite)
        return nonFinite;
    status = kOk;
    return std::nullopt;
}

}  // namespace

// A parse failure comes before everything else, even a --help on the same line. After that the
// first match wins: help, --list, --params, render. The listing jobs ignore any files and effects
// given with them.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const DSPLib::FxRegistry& registry) {
    try {
        Options options;
        std::optional<Failure> failure = parseOptions(args, options);
        int status = kOk;
        if (!failure) {
            // Without arguments the usage is an error: it goes to err with kUsage, whereas a
            // requested --help goes to out with kOk.
            if (options.help || args.empty()) {
                (options.help ? out : err) << kUsageText;
                return options.help ? kOk : kUsage;
            }
            if (options.list)
                listIds(registry, out);
            else if (options.paramsId)
                failure = printParameters(registry, *options.paramsId, out);
            else
                failure = render(options, registry, out, status);
        }
        if (failure) {
            err << "fxrender: " << failure->message << '\n';
            // Only a bad command line earns the hint; for a bad file the usage would not help.
            if (failure->status == kUsage)
                err << "(fxrender --help shows the usage)\n";
            return failure->status;
        }
        return status;
    } catch (const std::exception& e) {
        // Catches standard exceptions from the steps above, a failed allocation for example, so
        // they end as a message and kFailed instead of leaving run.
        err << "fxrender: " << e.what() << '\n';
        return kFailed;
    }
}

}  // namespace zorv::fxrender
