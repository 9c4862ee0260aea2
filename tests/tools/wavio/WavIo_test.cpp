#include "tools/wavio/WavIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using zorv::wav::Audio;
using zorv::wav::Header;
using zorv::wav::Layout;
using zorv::wav::SampleFormat;

namespace {

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Audio stereo(std::vector<float> left, std::vector<float> right, int rate = 48000) {
    Audio audio;
    audio.sampleRate = rate;
    audio.channels = {std::move(left), std::move(right)};
    return audio;
}

// The bytes at which the first chunk after the RIFF header starts.
constexpr size_t kFirstChunk = 12;

}  // namespace

// Each format keeps its full-scale ends and its smallest step, and reports
// how it was laid out.
TEST(WavIo, RoundTripsEveryFormatAndHeader) {
    struct Case {
        SampleFormat format;
        double step;
    };
    const Case cases[] = {{SampleFormat::pcm16, 1.0 / 32768.0},
                          {SampleFormat::pcm24, 1.0 / 8388608.0},
                          {SampleFormat::pcm32, 1.0 / 2147483648.0},
                          {SampleFormat::float32, 0.0}};
    for (const Case& c : cases)
        for (Header header : {Header::plain, Header::extensible}) {
            SCOPED_TRACE(std::string(zorv::wav::formatName(c.format)) +
                         (header == Header::extensible ? " extensible" : " plain"));
            const float step = static_cast<float>(c.step);
            const float top = c.format == SampleFormat::float32 ? 1.0f : static_cast<float>(1.0 - c.step);
            // Three frames, so the data of a 24-bit mono file has an odd size and a pad byte.
            const Audio in = stereo({-1.0f, step, top}, {0.0f, -step, -0.5f}, 88200);
            const std::vector<uint8_t> bytes = zorv::wav::encodeWav(in, c.format, header);
            Audio out;
            Layout layout;
            std::string error;
            ASSERT_TRUE(zorv::wav::parseWav(bytes, out, error, &layout)) << error;
            EXPECT_EQ(layout.format, c.format);
            EXPECT_EQ(layout.header, header);
            EXPECT_EQ(out.sampleRate, 88200);
            EXPECT_EQ(out.channels, in.channels);

            Audio mono;
            mono.sampleRate = 32000;
            mono.channels = {in.channels[0]};
            ASSERT_TRUE(zorv::wav::parseWav(zorv::wav::encodeWav(mono, c.format, header), out, error)) << error;
            EXPECT_EQ(out.channels, mono.channels);
        }
}

// Integer formats saturate past full scale and write NaN as 0; float keeps
// what it is given, non-finite values included.
TEST(WavIo, IntegerFormatsSaturateFloatKeepsValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Audio in = stereo({1.5f, -3.0f, nan}, {0.25f, 0.0f, 0.0f});
    Audio out;
    std::string error;
    ASSERT_TRUE(zorv::wav::parseWav(zorv::wav::encodeWav(in, SampleFormat::pcm16), out, error)) << error;
    EXPECT_EQ(out.channels[0], (std::vector<float>{32767.0f / 32768.0f, -1.0f, 0.0f}));
    ASSERT_TRUE(zorv::wav::parseWav(zorv::wav::encodeWav(in, SampleFormat::float32), out, error)) << error;
    EXPECT_EQ(out.channels[0][0], 1.5f);
    EXPECT_TRUE(std::isnan(out.channels[0][2]));
}

// What other writers put into files: chunks before and between the format and
// the data, odd sizes with their pad byte, the data before the format, and an
// extensible header with fewer valid bits than its container.
TEST(WavIo, ReadsFilesOtherWritersMake) {
    const Audio in = stereo({0.5f, -0.25f}, {0.125f, 1.0f / 8388608.0f});
    std::vector<uint8_t> plain = zorv::wav::encodeWav(in, SampleFormat::pcm24);
    const std::vector<uint8_t> fmt(plain.begin() + kFirstChunk, plain.begin() + kFirstChunk + 24);
    const std::vector<uint8_t> data(plain.begin() + kFirstChunk + 24, plain.end());
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded

    auto file = [](std::initializer_list<const std::vector<uint8_t>*> chunks) {
        std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        for (const auto* c : chunks)
            bytes.insert(bytes.end(), c->begin(), c->end());
        put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
        return bytes;
    };
    for (const auto& bytes : {file({&list, &fmt, &list, &data}), file({&data, &fmt}), file({&fmt, &data, &list})}) {
        Audio out;
        std::string error;
        ASSERT_TRUE(zorv::wav::parseWav(bytes, out, error)) << error;
        EXPECT_EQ(out.channels, in.channels);
    }

    std::vector<uint8_t> extensible = zorv::wav::encodeWav(in, SampleFormat::pcm24, Header::extensible);
    extensible[kFirstChunk + 8 + 18] = 20;  // valid bits of a 24-bit container
    Audio out;
    Layout layout;
    std::string error;
    ASSERT_TRUE(zorv::wav::parseWav(extensible, out, error, &layout)) << error;
    EXPECT_EQ(layout.validBits, 20);
    EXPECT_EQ(out.channels, in.channels);
}

// The file appears complete or not at all, and a failed write leaves no
// temporary file behind.
TEST(WavIo, WritesThroughATemporaryFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("wavio-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "a.wav").string();
    const Audio in = stereo({0.5f}, {-0.5f});
    std::string error;
    ASSERT_TRUE(zorv::wav::writeWavFile(path, in, SampleFormat::float32, Header::plain, error)) << error;
    Audio out;
    ASSERT_TRUE(zorv::wav::readWavFile(path, out, error)) << error;
    EXPECT_EQ(out.channels, in.channels);

    EXPECT_FALSE(zorv::wav::writeWavFile((dir / "a.wav" / "b.wav").string(), in, SampleFormat::float32,
                                         Header::plain, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(zorv::wav::writeWavFile(dir.string(), in, SampleFormat::float32, Header::plain, error));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.wav"}) << "a temporary file was left";
    fs::remove_all(dir);
}
