#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// WAV files as the developer tools read and write them: 16-, 24- and 32-bit
// integer PCM and 32-bit float, with the plain or the extensible format header,
// any channel count. Samples are held planar, one float vector per channel,
// integer PCM scaled so that full scale is ±1 (−2^(b−1) reads as exactly −1).
namespace zorv::wav {

enum class SampleFormat { pcm16, pcm24, pcm32, float32 };
enum class Header { plain, extensible };

struct Audio {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;  // equal lengths

    int channelCount() const noexcept { return static_cast<int>(channels.size()); }
    int64_t frames() const noexcept { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// How a file that was read is laid out.
struct Layout {
    SampleFormat format = SampleFormat::pcm16;
    Header header = Header::plain;
    int validBits = 16;  // the extensible header's valid bits; the container's otherwise
};

const char* formatName(SampleFormat format) noexcept;
int bitsOf(SampleFormat format) noexcept;

// Parses a whole file image. On any fault (not a RIFF/WAVE file, a missing,
// truncated or inconsistent chunk, a sample format it cannot decode such as
// 8-bit or compressed data) it answers false, leaves audio empty and puts a
// message naming the fault into error.
bool parseWav(std::span<const uint8_t> bytes, Audio& audio, std::string& error, Layout* layout = nullptr);
bool readWavFile(const std::string& path, Audio& audio, std::string& error, Layout* layout = nullptr);

// True when a file of this shape stays inside the 4 GiB a RIFF size can count.
bool fitsInWav(int64_t frames, int channels, SampleFormat format) noexcept;

// The file image. Integer formats round to the nearest step and saturate;
// NaN is written as 0. Float is written as it stands, non-finite values too.
std::vector<uint8_t> encodeWav(const Audio& audio, SampleFormat format, Header header = Header::plain);

// Writes the file through a temporary file beside path and a rename, so a
// reader never sees a half-written file and an existing file is replaced only
// by a complete one. On failure nothing at path changes, the temporary file is
// removed and error names the cause.
bool writeWavFile(const std::string& path, const Audio& audio, SampleFormat format, Header header,
                  std::string& error);

}  // namespace zorv::wav
