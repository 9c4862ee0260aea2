/*
 * Runs the renderer in-process through `zorv::fxrender::run`, with argument lists in place of a
 * command line, and judges it by exit status, captured text and the files it leaves. The fixture
 * gives each test an empty folder: a test writes `in.wav` there, renders, then reads `out.wav`
 * back or checks that nothing changed. Tests of shipped effects use the global registry; those
 * that need the probe effects pass `testRegistry()` instead. The probes report through the
 * process-wide `probeLog`, which has to be cleared before the render it is meant to describe.
 */
#include "tools/fxrender/FxRender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/fxMixer.h"
#include "dsp/pedals/dynamics/fxSplitter.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tools/wavio/WavIo.h"

namespace fs = std::filesystem;
using zorv::wav::Audio;
using zorv::wav::Header;
using zorv::wav::SampleFormat;

namespace {

// One run's exit status and the text it wrote to its two streams, kept apart so that a test can
// tell a report from an error message.
struct Result {
    int status = 0;
    std::string out, err;
};

// A folder of its own per test, removed afterwards; the tool changes the
// process-wide rate, which the fixture restores.
class FxRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // A slash, as in the names of parameterized tests, would make a nested folder, and
        // removing `dir_` would then leave its parent behind.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::path(::testing::TempDir()) / ("fxrender-" + name + "-" + std::to_string(::getpid()));
        // Ids are reused, so a run that ended before `TearDown` may have left a folder of this
        // name; its files would upset the checks on `entries()`.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Nothing is asserted here, because many callers expect a failure. The default registry does
    // not know "Probe" or "Failing"; chains that use them must pass `testRegistry()`.
    Result render(const std::vector<std::string>& args,
                  const DSPLib::FxRegistry& registry = DSPLib::FxRegistry::global()) const {
        std::ostringstream out, err;
        Result r;
        r.status = zorv::fxrender::run(args, out, err, registry);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // Replaces any file of that name. The stream is a temporary, so it is flushed and closed at
    // the end of the statement, before a render opens the file. An empty vector gives an empty
    // file, which the refusal test uses.
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string readText(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Directory iteration has no defined order, so the names are sorted to compare with a literal
    // list. Comparing the whole folder also catches a leftover temporary file, not just an
    // unexpected output.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Audio readBack(const std::string& name) const {
        Audio audio;
        std::string error;
        // ASSERT needs a function that returns void, so a failed read is recorded with EXPECT and
        // the caller carries on with whatever `audio` holds. Callers therefore assert the frame or
        // channel count before they index, where a wrong count is possible.
        EXPECT_TRUE(zorv::wav::readWavFile(path(name), audio, error)) << error;
        return audio;
    }

    zorv::test::SampleRateScope rate_{44100.0f};
    fs::path dir_;
};

// The two channels carry different signals, so swapped or duplicated channels show up in a
// comparison. A count other than 2 gives one channel; the three-channel case adds its third
// itself.
Audio testSignal(int rate, int channels, int frames) {
    Audio audio;
    audio.sampleRate = rate;
    audio.channels.push_back(zorv::test::noise(frames, 7, 0.9));
    if (channels == 2)
        audio.channels.push_back(zorv::test::sine(440.0, rate, frames, 0.5));
    return audio;
}

// What the probe effect saw: a record whose outputs were its inputs, a null
// third array, or a third array that did not hold the input.
struct ProbeLog {
    int blocks = 0;
    int sharedBuffers = 0;
    int auxFaults = 0;
};
// The registry creates the effects, so a test holds no pointer to them and they report here. Two
// probes in one chain add to the same counters.
ProbeLog probeLog;

// Doubles its input through the common driver, so that it fades in when
// switched on and passes the dry signal while off.
class DoublingProbe : public FxCommon {
public:
    int32_t getNumParameters() override { return 1; }
    void processChannels(float** in, float** out, int32_t frames) override {
        // Asks the driver for one channel, and the lambda accordingly touches index 0 alone.
        // Doubling is exact in float, which lets the tests compare with equality.
        runProcess(in, out, frames, 1, [](float** i, float** o, int32_t n) {
            for (int32_t k = 0; k < n; ++k)
                o[0][k] = 2.0f * i[0][k];
        });
    }
    // Inspects the record before the base class processes it, while the inputs and the third array
    // still hold what the tool handed over. It counts faults instead of asserting, and does so per
    // channel: a stereo block with no third array adds 2 to `auxFaults`.
    void processBlock(const FxBlock& block) override {
        ++probeLog.blocks;
        for (int32_t ch = 0; ch < block.channels; ++ch) {
            if (block.inputs[ch] == block.outputs[ch])
                ++probeLog.sharedBuffers;
            // The null test comes first, so a missing array is counted and not read.
            if (!block.aux || !std::equal(block.inputs[ch], block.inputs[ch] + block.frames, block.aux[ch]))
                ++probeLog.auxFaults;
        }
        FxCommon::processBlock(block);
    }
};

// Passes its input until the stream has run kBadFrame frames, then gives NaN.
class FailingFx : public FxCommon {
public:
    // With the default block of 512 frames, frame 700 is frame 188 of the second block. The tool
    // must therefore report the position in the stream, not the offset in the block.
    static constexpr int64_t kBadFrame = 700;
    int32_t getNumParameters() override { return 0; }
    void processBlock(const FxBlock& block) override {
        // Writes channel 0 alone, so the chain needs a mono file. Positions 0 to 699 are copied
        // and 700 is the first NaN.
        for (int32_t i = 0; i < block.frames; ++i, ++position_)
            block.outputs[0][i] = position_ >= kBadFrame ? std::numeric_limits<float>::quiet_NaN() : block.inputs[0][i];
    }

private:
    // Runs on from block to block and counts pre-roll frames too. A test that wants the fault at
    // file frame 700 has to render with `--preroll 0`.
    int64_t position_ = 0;
};

// Built on the first call and shared by later ones. The splitter and mixer are registered beside
// the probes because one chain takes its effects from one registry, and the dual-path test puts a
// probe between the two.
DSPLib::FxRegistry& testRegistry() {
    static DSPLib::FxRegistry registry = [] {
        DSPLib::FxRegistry r(DSPLib::FxRegistry::Check::none);
        r.add<DoublingProbe>("Probe");
        r.add<FailingFx>("Failing");
        r.add<fxSplitter>("VESK.Splitter");
        r.add<fxMixer>("VESK.Mixer");
        return r;
    }();
    return registry;
}

}  // namespace

// The pass-through changes nothing, so every sample read must come back bit
// for bit, whatever the file's format, rate, channels and the block size,
// followed by the tail's silence.
TEST_F(FxRenderTest, PassThroughRendersEveryInputFormatBitIdentically) {
    // `tailFrames` is the `--tail` time at the file's rate: 0.01 s at 96000 Hz is 960 frames, and
    // 0.5 s at 32000 Hz is 16000.
    struct Case {
        SampleFormat format;
        Header header;
        int channels;
        int rate;
        std::vector<std::string> options;
        int tailFrames;
    };
    // The rows also cover both spellings, `--fx X` and `--fx=X`, and a chain of two effects. With
    // 5000 frames, most block sizes end on a short block: 4096 leaves 904 frames and 64 leaves 8,
    // while 1000 divides evenly.
    const Case cases[] = {
        {SampleFormat::pcm16, Header::plain, 1, 44100, {"--fx", "Dummy"}, 0},
        {SampleFormat::pcm24, Header::plain, 2, 48000, {"--fx", "Dummy", "--block", "1"}, 0},
        {SampleFormat::pcm32, Header::extensible, 1, 96000, {"--fx", "Dummy", "--block", "4096", "--tail", "0.01"}, 960},
        {SampleFormat::float32, Header::plain, 2, 32000, {"--fx=Dummy", "--block=1000", "--tail=0.5"}, 16000},
        {SampleFormat::float32, Header::extensible, 2, 88200,
         {"--fx", "Dummy:3=0.5", "--fx", "zorv.filter", "--block", "64"}, 0},
        {SampleFormat::pcm16, Header::extensible, 2, 44100, {"--fx", "Dummy", "--preroll", "0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(zorv::wav::formatName(c.format)) + ", " + std::to_string(c.channels) + " ch, " +
                     std::to_string(c.rate) + " Hz");
        const std::vector<uint8_t> bytes = zorv::wav::encodeWav(testSignal(c.rate, c.channels, 5000), c.format, c.header);
        writeBytes("in.wav", bytes);
        Audio expected;
        std::string error;
        // The reference is the encoded file decoded again, not the generated signal: integer
        // formats round the samples, so the original floats would not match bit for bit.
        ASSERT_TRUE(zorv::wav::parseWav(bytes, expected, error)) << error;

        std::vector<std::string> args = {path("in.wav"), path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = render(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The tool sets the shared rate to the file's and leaves it there after the run.
        EXPECT_EQ(LibCommon::sharedSampleRate(), static_cast<float>(c.rate));

        const Audio out = readBack("out.wav");
        EXPECT_EQ(out.sampleRate, c.rate);
        ASSERT_EQ(out.channelCount(), c.channels);
        // Asserted before the loop, because the comparisons below index 5000 samples and the tail
        // without further checks.
        ASSERT_EQ(out.frames(), 5000 + c.tailFrames);
        for (int ch = 0; ch < c.channels; ++ch) {
            const auto& got = out.channels[static_cast<size_t>(ch)];
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + 5000, expected.channels[static_cast<size_t>(ch)].begin()));
            // The tail must be exactly zero. With no tail the range is empty and the check holds
            // trivially.
            EXPECT_TRUE(std::all_of(got.begin() + 5000, got.end(), [](float v) { return v == 0.0f; }));
        }
    }
}

// The effect is switched on and runs through its fade during the pre-roll,
// with distinct input and output buffers and its dry input in the third array.
TEST_F(FxRenderTest, PrerollHidesTheSwitchFadeOfAnEnabledEffect) {
    Audio in;
    in.sampleRate = 48000;
    // A float file keeps these samples unrounded, and two doublings multiply by exactly 4, so the
    // output can be compared with equality. The peak of 0.25 becomes 1.0.
    in.channels = {zorv::test::sine(220.0, 48000, 4000, 0.25), zorv::test::sine(330.0, 48000, 4000, 0.25)};
    writeBytes("in.wav", zorv::wav::encodeWav(in, SampleFormat::float32));

    probeLog = {};
    Result r = render({path("in.wav"), path("out.wav"), "--fx", "Probe", "--fx", "Probe", "--block", "100"},
                      testRegistry());
    ASSERT_EQ(r.status, 0) << r.err;
    // Without this, a probe that was never called would pass the two zero checks below.
    EXPECT_GT(probeLog.blocks, 0);
    EXPECT_EQ(probeLog.sharedBuffers, 0);
    EXPECT_EQ(probeLog.auxFaults, 0);
    Audio out = readBack("out.wav");
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_EQ(out.channels[static_cast<size_t>(ch)][i], 4.0f * in.channels[static_cast<size_t>(ch)][i])
                << "channel " << ch << " frame " << i;

    // Without the pre-roll the fade lands on the file's first samples.
    r = render({path("in.wav"), path("out.wav"), "--fx", "Probe", "--preroll", "0"}, testRegistry());
    ASSERT_EQ(r.status, 0) << r.err;
    out = readBack("out.wav");
    // One probe now, so the settled gain is 2. Frame 10 is still inside the fade and must differ;
    // its input is not zero, since zero would look the same at any gain. The last frame shows that
    // the fade has ended at exactly 2.
    EXPECT_NE(out.channels[0][10], 2.0f * in.channels[0][10]);
    EXPECT_EQ(out.channels[0][3999], 2.0f * in.channels[0][3999]);
}

TEST_F(FxRenderTest, ListsIdsAndParametersAndPrintsWhatItSet) {
    Result r = render({"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    // The list must hold the ids in the order of `makeFxIdList()`, one to a line and with nothing
    // before or after them.
    for (const std::string& id : DSPLib::makeFxIdList())
        expected += id + "\n";
    EXPECT_EQ(r.out, expected);

    r = render({"--params", "Dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line comes before the 64 parameter rows.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 64);
    // A row is index, name, value and displayed text, separated by tabs. The newlines on both
    // sides make the search match a whole row and not part of one.
    EXPECT_NE(r.out.find("\n63\t63\t0\t0.0\n"), std::string::npos) << r.out;

    writeBytes("in.wav", zorv::wav::encodeWav(testSignal(44100, 1, 100), SampleFormat::pcm16));
    r = render({path("in.wav"), path("out.wav"), "--fx", "Dummy:3=0.25,10=-1.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // This effect displays ten times the value, so 0.25 reads "2.5". That proves the text comes
    // from the effect and is not the argument echoed.
    EXPECT_NE(r.out.find("parameter 3 \"3\" = 0.25, shown as \"2.5\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parameter 10 \"10\" = -1.5, shown as \"-15.0\""), std::string::npos) << r.out;
    // The printed settings include the block size even when it was not given, here the default of
    // 512.
    EXPECT_NE(r.out.find("--fx Dummy:3=0.25,10=-1.5 --block 512"), std::string::npos) << r.out;
}

// Every fault names itself on stderr and exits non-zero; no output appears
// and an existing output file keeps its content.
TEST_F(FxRenderTest, BadInputIsRefusedAndLeavesTheOutputAlone) {
    const Audio good = testSignal(48000, 1, 64);
    const std::vector<uint8_t> pcm16 = zorv::wav::encodeWav(good, SampleFormat::pcm16);  // data at byte 44
    // Overwrites bytes in place on a copy, so the length stays the same and a row breaks just the
    // fields it names. `at` plus the patch must lie within the 172 bytes: 44 of header and 64
    // frames of 2 bytes.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> bytes = pcm16;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    Audio wide = testSignal(48000, 2, 64);
    wide.channels.push_back(wide.channels[0]);
    Audio slow = good;
    slow.sampleRate = 22050;
    Audio nan = testSignal(48000, 2, 64);
    nan.channels[1][37] = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> cut = pcm16;
    // The header still announces 128 bytes of samples, but 118 remain.
    cut.resize(cut.size() - 10);

    struct Case {
        std::string name;
        std::vector<uint8_t> input;
        std::vector<std::string> args;  // after IN OUT
        std::string message;
        // 2 stands for a fault on the command line, 1 for a fault in the input file.
        int status;
    };
    // Header patches are little-endian and aim at fixed offsets: format tag at 20, byte rate at
    // 28, block align at 32, bits at 34, data size at 40. The data size 0x01FF announces 511 bytes
    // where 128 follow, and 127 bytes cut a 2-byte frame in half. The 8-bit row lowers the block
    // align as well, so the sample width is what gets named. The value 1e39 is finite as a double
    // but lies past the largest float, about 3.4e38.
    const Case cases[] = {
        {"unknown id", pcm16, {"--fx", "NoSuchEffect"}, "unknown effect id \"NoSuchEffect\"", 2},
        {"no effect", pcm16, {}, "no effect", 2},
        {"empty parameter list", pcm16, {"--fx", "Dummy:"}, "is not INDEX=VALUE", 2},
        {"missing value", pcm16, {"--fx", "Dummy:3"}, "\"3\" is not INDEX=VALUE", 2},
        {"negative index", pcm16, {"--fx", "Dummy:-1=0.5"}, "\"-1\" is not a parameter index", 2},
        {"trailing comma", pcm16, {"--fx", "Dummy:1=0.5,"}, "is not INDEX=VALUE", 2},
        {"index past the parameters", pcm16, {"--fx", "Dummy:64=0.5"}, "parameter index 64 is not below the 64", 2},
        {"NaN value", pcm16, {"--fx", "Dummy:0=nan"}, "\"nan\" of parameter 0 is not a finite number", 2},
        {"infinite value", pcm16, {"--fx", "Dummy:0=inf"}, "not a finite number", 2},
        {"value past float", pcm16, {"--fx", "Dummy:0=1e39"}, "not a finite number", 2},
        {"text value", pcm16, {"--fx", "Dummy:0=loud"}, "not a finite number", 2},
        {"block 0", pcm16, {"--fx", "Dummy", "--block", "0"}, "block size \"0\" is outside 1..4096", 2},
        {"block 4097", pcm16, {"--fx", "Dummy", "--block", "4097"}, "outside 1..4096", 2},
        {"block text", pcm16, {"--fx", "Dummy", "--block", "big"}, "outside 1..4096", 2},
        {"negative tail", pcm16, {"--fx", "Dummy", "--tail", "-1"}, "--tail takes seconds", 2},
        {"unknown option", pcm16, {"--fx", "Dummy", "--loud"}, "unknown option \"--loud\"", 2},
        {"8-bit", patched(32, {1, 0, 8, 0}), {"--fx", "Dummy"}, "8-bit PCM", 1},
        {"compressed", patched(20, {2, 0}), {"--fx", "Dummy"}, "compressed or unknown format tag 0x0002", 1},
        {"three channels", zorv::wav::encodeWav(wide, SampleFormat::pcm16), {"--fx", "Dummy"}, "3 channels", 1},
        {"22050 Hz", zorv::wav::encodeWav(slow, SampleFormat::pcm16), {"--fx", "Dummy"},
         "unsupported sample rate 22050", 1},
        {"not a WAV file", patched(0, {'R', 'I', 'F', 'X'}), {"--fx", "Dummy"}, "not a RIFF/WAVE file", 1},
        {"empty file", {}, {"--fx", "Dummy"}, "not a RIFF/WAVE file", 1},
        {"truncated", cut, {"--fx", "Dummy"}, "truncated file", 1},
        {"data chunk past the end", patched(40, {0xFF, 0x01, 0, 0}), {"--fx", "Dummy"}, "truncated 'data' chunk", 1},
        {"no format chunk", patched(12, {'x', 'f', 'm', 't'}), {"--fx", "Dummy"}, "missing 'fmt ' chunk", 1},
        {"no data chunk", patched(36, {'j', 'u', 'n', 'k'}), {"--fx", "Dummy"}, "missing 'data' chunk", 1},
        {"block align", patched(32, {3, 0}), {"--fx", "Dummy"}, "block align 3", 1},
        {"byte rate", patched(28, {0, 0, 1, 0}), {"--fx", "Dummy"}, "byte rate 65536", 1},
        {"partial frame", patched(40, {127, 0, 0, 0}), {"--fx", "Dummy"}, "not a whole number of 2-byte frames", 1},
        {"NaN in the input", zorv::wav::encodeWav(nan, SampleFormat::float32), {"--fx", "Dummy"},
         "sample at frame 37 (channel 1) is not a finite number", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("in.wav", c.input);
        // A file with known content stands at the output path, so a tool that opened or truncated
        // it before finding the fault would be caught.
        writeBytes("out.wav", {'k', 'e', 'e', 'p'});
        std::vector<std::string> args = {path("in.wav"), path("out.wav")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = render(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readText("out.wav"), "keep");
        EXPECT_EQ(entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }

    // The loop ended on the NaN file, so a good input is put back; otherwise its fault could hide
    // the ones tested next. The old output goes too, so that a newly created file shows.
    writeBytes("in.wav", pcm16);
    fs::remove(path("out.wav"));
    // These faults lie in the paths or the shape of the command line: an input that does not
    // exist, an output in a missing folder, an output that is itself a folder, and missing
    // arguments. Here the status just has to be non-zero.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } others[] = {
        {{path("missing.wav"), path("out.wav"), "--fx", "Dummy"}, "cannot open"},
        {{path("in.wav"), path("no/such/folder/out.wav"), "--fx", "Dummy"}, "cannot write"},
        {{path("in.wav"), dir_.string(), "--fx", "Dummy"}, "cannot write"},
        {{path("in.wav"), "--fx", "Dummy"}, "IN.wav and OUT.wav are needed"},
        {{path("in.wav"), path("out.wav"), "--fx"}, "--fx needs a value"},
        {{"--params", "NoSuchEffect"}, "unknown effect id"},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.message);
        const Result r = render(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(entries(), std::vector<std::string>{"in.wav"});
    }
}

// A chain that gives NaN still writes its file, so it can be looked at, but
// the exit says so and names the chain and the first bad frame.
TEST_F(FxRenderTest, NonFiniteOutputIsWrittenAndReported) {
    writeBytes("in.wav", zorv::wav::encodeWav(testSignal(44100, 1, 2000), SampleFormat::pcm16));
    // The probe in front shows that the message names the whole chain and not just the effect that
    // failed.
    const Result r = render({path("in.wav"), path("out.wav"), "--fx", "Probe", "--fx", "Failing", "--preroll", "0"},
                            testRegistry());
    EXPECT_EQ(r.status, zorv::fxrender::kNonFiniteOutput);
    EXPECT_NE(r.err.find("the chain --fx Probe --fx Failing gave a non-finite sample at output frame 700 (channel 0)"),
              std::string::npos)
        << r.err;
    // NaN survives in the file although the input was 16-bit PCM. The WAV reader accepts it here,
    // so refusing NaN in an input is a separate step of the tool.
    const Audio out = readBack("out.wav");
    ASSERT_EQ(out.frames(), 2000);
    // Frames count from 0: 699 is the last good one, and the message and the file must agree on
    // 700.
    EXPECT_TRUE(std::isfinite(out.channels[0][699]));
    EXPECT_TRUE(std::isnan(out.channels[0][700]));
}

// The first amplifier, created by id as the signal path does, plays a tone:
// finite, the file's length, clearly audible once its gains have glided in,
// and shaped rather than passed.
TEST_F(FxRenderTest, RendersAToneThroughTheFirstAmplifier) {
    if (!DSPLib::FxRegistry::global().factory("JCM800"))
        GTEST_SKIP() << "\"JCM800\" is not registered in this build";
    Audio in;
    in.sampleRate = 48000;
    // One second of tone at -12 dB, an amplitude of 10^(-0.6), about 0.251.
    in.channels = {zorv::test::sine(110.0, 48000, 48000, std::pow(10.0, -12.0 / 20.0))};
    writeBytes("in.wav", zorv::wav::encodeWav(in, SampleFormat::pcm24));
    const Result r = render({path("in.wav"), path("out.wav"), "--fx", "JCM800:4=0.5", "--block", "64"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"Master\" = 0.5"), std::string::npos) << r.out;

    const Audio out = readBack("out.wav");
    ASSERT_EQ(out.channelCount(), 1);
    ASSERT_EQ(out.frames(), 48000);
    EXPECT_TRUE(std::all_of(out.channels[0].begin(), out.channels[0].end(), [](float v) { return std::isfinite(v); }));
    double energy = 0.0, difference = 0.0;
    Audio decoded;
    std::string error;
    // The dry reference is read back from the file, so that 24-bit rounding does not count as a
    // difference made by the amplifier.
    ASSERT_TRUE(zorv::wav::readWavFile(path("in.wav"), decoded, error)) << error;
    // The first 4800 frames, 0.1 s, are left out while the gains glide; 43200 frames remain, and
    // the mean below divides by that number.
    for (size_t i = 4800; i < 48000; ++i) {
        const double y = out.channels[0][i];
        energy += y * y;
        difference += (y - decoded.channels[0][i]) * (y - decoded.channels[0][i]);
    }
    const double rms = std::sqrt(energy / (48000 - 4800));
    EXPECT_GT(rms, 1e-3) << "the amplifier stays silent";
    // An unchanged copy would give a difference of 0. The limit scales with the output's energy,
    // so it does not depend on how loud the amplifier is.
    EXPECT_GT(difference, 1e-3 * energy) << "the amplifier passes its input unchanged";
}

// An id may hold a blank: "AC Boost" is one id on the command line, listed,
// described and set like any other; near misses are named and refused.
TEST_F(FxRenderTest, AnIdWithABlankIsOneId) {
    if (!DSPLib::FxRegistry::global().factory("AC Boost"))
        GTEST_SKIP() << "\"AC Boost\" is not registered in this build";
    Result r = render({"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline put in front lets the id match as a whole line even if it comes first in the
    // list.
    EXPECT_NE(("\n" + r.out).find("\nAC Boost\n"), std::string::npos) << r.out;

    r = render({"--params", "AC Boost"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 6);
    // The spelling of the name is the effect's own and must match it letter for letter.
    EXPECT_NE(r.out.find("\n5\tBoost Swtich\t1\t10.0\n"), std::string::npos) << r.out;

    writeBytes("in.wav", zorv::wav::encodeWav(testSignal(44100, 1, 4410), SampleFormat::pcm16));
    r = render({path("in.wav"), path("out.wav"), "--fx", "AC Boost:5=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("parameter 5 \"Boost Swtich\" = 0, shown as \"0.0\""), std::string::npos) << r.out;
    EXPECT_EQ(readBack("out.wav").frames(), 4410);

    for (const char* wrong : {"AC30", "Hiwatt"}) {
        r = render({path("in.wav"), path("other.wav"), "--fx", wrong});
        EXPECT_NE(r.status, 0) << wrong;
        EXPECT_NE(r.err.find(std::string("unknown effect id \"") + wrong + "\""), std::string::npos) << r.err;
    }
    // `other.wav` is absent, so the refused ids created no file.
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// The dual path through the tool: every record carries four pointers, the
// channels above the file's start silent and pass every effect that does not
// write them. A frequency split and its mix add up from their two paths, an
// effect between splitter and mixer plays on path A only, and the splitter
// alone writes path A to the file. Mono and stereo files alike.
TEST_F(FxRenderTest, DualPathRunsThroughFourPointerRecords) {
    for (int channels : {2, 1}) {
        SCOPED_TRACE(std::to_string(channels) + " channel(s)");
        Audio in;
        in.sampleRate = 44100;
        std::vector<float> x = zorv::test::sine(60.0, 44100, 6000, 0.2);
        const std::vector<float> high = zorv::test::sine(2000.0, 44100, 6000, 0.2);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += high[i];
        // Both channels carry the same signal, so checking channel 0 of each render is enough.
        in.channels.assign(static_cast<size_t>(channels), x);
        writeBytes("in.wav", zorv::wav::encodeWav(in, SampleFormat::float32));
        // Each call overwrites `out.wav` and returns a copy of its channel 0, so the six renders
        // below can be held side by side. EXPECT is used because the lambda returns a value.
        auto rendered = [&](std::vector<std::string> chain) {
            std::vector<std::string> args = {path("in.wav"), path("out.wav"), "--block", "300"};
            for (const std::string& fx : chain) {
                args.push_back("--fx");
                args.push_back(fx);
            }
            const Result r = render(args, testRegistry());
            EXPECT_EQ(r.status, 0) << r.err;
            return readBack("out.wav").channels[0];
        };
        // The same split is rendered four times: path A straight from the splitter, then mixed
        // with both levels up, with A alone and with B alone. Mixer parameter 0 sets the level of
        // path A and parameter 3 that of path B.
        const std::vector<float> pathA = rendered({"VESK.Splitter:0=0.001"});
        const std::vector<float> full = rendered({"VESK.Splitter:0=0.001", "VESK.Mixer:0=1,3=1"});
        const std::vector<float> onlyA = rendered({"VESK.Splitter:0=0.001", "VESK.Mixer:0=1,3=0"});
        const std::vector<float> onlyB = rendered({"VESK.Splitter:0=0.001", "VESK.Mixer:0=0,3=1"});
        // Routed to one path, through a doubling effect between the two.
        const std::vector<float> doubledA = rendered({"VESK.Splitter:1=0", "Probe", "VESK.Mixer:0=1,3=1"});
        // The signal goes to path B here. The probe sits in the same place as before but must not
        // double it, which shows that the effect never reached the second pair of pointers.
        const std::vector<float> keptB = rendered({"VESK.Splitter:1=0.002", "Probe", "VESK.Mixer:0=1,3=1"});

        // At full level a path sounds at 10^(5.995/20) = 1.9942 of its mono
        // sum, half of it on each side; a mono path's sum is its one channel.
        const float g = std::pow(10.0f, fxMixer::levelDbOf(1.0f) / 20.0f);
        // From a stereo file the mono sum is 2x, and half of it times g is 1.9942x. From a mono
        // file the sum is x, which leaves 0.9971x.
        const float side = channels == 2 ? g : 0.5f * g;
        double peakB = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            // Tolerances replace equality because filters and level gains round differently in
            // separate renders.
            ASSERT_NEAR(full[i], onlyA[i] + onlyB[i], 1e-5) << "frame " << i;
            ASSERT_NEAR(onlyA[i], side * pathA[i], 1e-4) << "frame " << i;
            ASSERT_NEAR(doubledA[i], 2.0f * side * x[i], 1e-5) << "frame " << i;
            ASSERT_NEAR(keptB[i], side * x[i], 1e-5) << "frame " << i;
            // The sum check would also hold if path B were silent, so its peak is kept: it must
            // exceed the 60 Hz tone's 0.2 times the gain, about 0.399 for stereo and 0.199 for
            // mono.
            peakB = std::max(peakB, static_cast<double>(std::fabs(onlyB[i])));
        }
        // The low-pass path carries the 60 Hz tone.
        EXPECT_GT(peakB, 0.2 * side);
    }
}

namespace {

// The tone stack shows the knobs of its type, so its parameter count follows
// parameter 0: each index is checked against the count when it is set.
TEST_F(FxRenderTest, IndicesAreCheckedAgainstTheCountAfterTheSettingsBefore) {
    if (!DSPLib::FxRegistry::global().factory("zorv.tonestack"))
        GTEST_SKIP() << "\"zorv.tonestack\" is not registered in this build";
    writeBytes("in.wav", zorv::wav::encodeWav(testSignal(44100, 1, 100), SampleFormat::pcm16));
    // Setting parameter 0 first selects a type with more than six parameters, so index 6 is valid
    // by the time it is reached.
    Result r = render({path("in.wav"), path("out.wav"), "--fx", "zorv.tonestack:0=0.014,6=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("parameter 6 \"6\" = 1, shown as \"5000.0Hz\""), std::string::npos) << r.out;
    // The same two settings in reverse: index 6 is checked while the initial type still has 4
    // parameters, and the run stops as a command line fault.
    r = render({path("in.wav"), path("out2.wav"), "--fx", "zorv.tonestack:6=1,0=0.014"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("parameter index 6 is not below the 4 parameters"), std::string::npos) << r.err;
}

}  // namespace
