/*
 * Converts between WAV bytes and per-channel float samples, in memory or through files. Reading
 * goes from readWavFile to parseWav, which walks the RIFF chunks, has parseFormat check the 'fmt '
 * chunk, and then splits the interleaved data with decodeSample. Writing goes through encodeHeader
 * and encodeSamples; encodeWav collects their bytes in one buffer, while writeWavFile sends them
 * in blocks to a temporary file that is renamed onto the target. Failures while reading or writing
 * files are reported by a false return and a message in the error string. The header states the
 * sizes before any sample is written, so the size arithmetic in encodeHeader, dataBytes and the
 * padding must agree.
 */
#include "tools/wavio/WavIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zorv::wav {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
// Marks a header whose real tag sits in the sub-format GUID; parseFormat replaces it, so later
// code sees 1 or 3.
constexpr uint16_t kTagExtensible = 0xFFFE;

// The sub-format GUIDs of the extensible header are the format tag followed
// by these fourteen bytes.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Assembles the value byte by byte, so p needs no alignment. The caller must have checked that two
// bytes are there.
uint16_t u16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) noexcept {
    // Each byte is widened before its shift: a plain p[3] << 24 would be done in signed int and
    // reach the sign bit for bytes from 0x80 up.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// The result serves both for matching and for error messages. Bytes outside printable ASCII become
// '?', which neither "fmt " nor "data" contains, so the replacement cannot create a false match.
std::string chunkName(const uint8_t* p) {
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
    return name;
}

// Names a few tags for the error message in parseFormat; a name here does not mean the format can
// be decoded.
const char* tagName(uint16_t tag) noexcept {
    switch (tag) {
        case 0x0002: return "Microsoft ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG";
        case 0x0055: return "MPEG layer 3";
        case 0x00FF: return "AAC";
        default: return "unknown";
    }
}

std::string hex4(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// The checked contents of a 'fmt ' chunk. Once parseFormat returns true, blockAlign equals
// channels × bits / 8 and is not zero, which parseWav relies on when it divides by it.
struct Format {
    uint16_t tag = 0;  // 1 or 3 after resolving the extensible sub-format
    Header header = Header::plain;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint16_t validBits = 0;
};

// Expects size readable bytes at p, which parseWav has established. On false, f may be partly
// filled and must not be used.
bool parseFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
    if (size < 16) {
        error = "inconsistent 'fmt ' chunk: " + std::to_string(size) + " bytes, at least 16 needed";
        return false;
    }
    f.tag = u16(p);
    f.channels = u16(p + 2);
    f.rate = u32(p + 4);
    f.byteRate = u32(p + 8);
    f.blockAlign = u16(p + 12);
    f.bits = u16(p + 14);
    f.validBits = f.bits;
    if (f.tag == kTagExtensible) {
        f.header = Header::extensible;
        // The size test comes first, so the extension length at offset 16 is read only when those
        // bytes exist.
        if (size < 40 || u16(p + 16) < 22) {
            error = "inconsistent 'fmt ' chunk: an extensible header needs 40 bytes with 22 extension bytes";
            return false;
        }
        const uint16_t valid = u16(p + 18);
        const uint8_t* guid = p + 24;
        // Only the last fourteen GUID bytes are compared; the first two hold the format tag and
        // are read below.
        if (std::memcmp(guid + 2, kGuidTail, sizeof kGuidTail) != 0) {
            error = "unsupported sample format: an extensible header with an unknown sub-format";
            return false;
        }
        // From here an extensible file passes the same tag and bit-depth tests as a plain one. A
        // sub-format tag other than 1 or 3 ends in the unsupported branch.
        f.tag = u16(guid);
        if (valid > f.bits) {
            error = "inconsistent 'fmt ' chunk: " + std::to_string(valid) + " valid bits in a " +
                    std::to_string(f.bits) + "-bit container";
            return false;
        }
        // Zero is taken as "all bits of the container". The figure is only reported through
        // Layout: decodeSample scales by the container width, so 20 valid bits in a 24-bit
        // container are decoded as 24-bit samples.
        f.validBits = valid == 0 ? f.bits : valid;
    }
    if (f.tag == kTagPcm) {
        if (f.bits == 8) {
            error = "unsupported sample format: 8-bit PCM (16-, 24- and 32-bit PCM and 32-bit float are read)";
            return false;
        }
        if (f.bits != 16 && f.bits != 24 && f.bits != 32) {
            error = "unsupported sample format: " + std::to_string(f.bits) + "-bit PCM";
            return false;
        }
    } else if (f.tag == kTagFloat) {
        if (f.bits != 32) {
            error = "unsupported sample format: " + std::to_string(f.bits) + "-bit float (only 32-bit float is read)";
            return false;
        }
    } else {
        error = std::string("unsupported sample format: compressed or unknown format tag ") + hex4(f.tag) + " (" +
                tagName(f.tag) + ")";
        return false;
    }
    if (f.channels == 0) {
        error = "inconsistent 'fmt ' chunk: 0 channels";
        return false;
    }
    if (f.rate == 0) {
        error = "inconsistent 'fmt ' chunk: a sample rate of 0";
        return false;
    }
    // Stereo 24-bit gives 2 × 3 = 6 bytes. The product is kept in 32 bits, so a channel count too
    // large for the 16-bit block align field fails the comparison instead of wrapping to a match.
    const uint32_t frameBytes = static_cast<uint32_t>(f.channels) * (f.bits / 8u);
    if (f.blockAlign != frameBytes) {
        error = "inconsistent 'fmt ' chunk: block align " + std::to_string(f.blockAlign) + " for " +
                std::to_string(f.channels) + " channel(s) of " + std::to_string(f.bits) + " bits (expected " +
                std::to_string(frameBytes) + ")";
        return false;
    }
    // Compared in 64 bits, as rate × block align can exceed 32 bits. For 44100 Hz and 6-byte
    // frames the field must hold 264600.
    if (static_cast<uint64_t>(f.byteRate) != static_cast<uint64_t>(f.rate) * f.blockAlign) {
        error = "inconsistent 'fmt ' chunk: byte rate " + std::to_string(f.byteRate) + " is not " +
                std::to_string(f.rate) + " Hz × " + std::to_string(f.blockAlign) + " bytes";
        return false;
    }
    return true;
}

float decodeSample(const uint8_t* p, const Format& f) noexcept {
    if (f.tag == kTagFloat) {
        float v;
        std::memcpy(&v, p, 4);  // the host is little-endian, as the file
        return v;
    }
    switch (f.bits) {
        // The int16_t cast restores the sign: bytes 00 80 give 0x8000, which is -32768 and decodes
        // to -1.0.
        case 16: return static_cast<float>(static_cast<int16_t>(u16(p))) * (1.0f / 32768.0f);
        case 24: {
            // Into the top three bytes, then an arithmetic shift for the sign.
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                   static_cast<uint32_t>(p[2]) << 24) >>
                              8;
            // For example, bytes 00 00 80 become 0x80000000 before the shift and -8388608 after
            // it, which scales to -1.0.
            return static_cast<float>(static_cast<double>(v) * (1.0 / 8388608.0));
        }
        // A double holds every 32-bit integer exactly, so rounding happens once, in the final
        // conversion to float. The largest value, 2147483647, rounds to 1.0f.
        default: return static_cast<float>(static_cast<double>(static_cast<int32_t>(u32(p))) * (1.0 / 2147483648.0));
    }
}

SampleFormat sampleFormatOf(const Format& f) noexcept {
    if (f.tag == kTagFloat)
        return SampleFormat::float32;
    return f.bits == 16 ? SampleFormat::pcm16 : f.bits == 24 ? SampleFormat::pcm24 : SampleFormat::pcm32;
}

// Appends frames [first, first + count) of audio in the given format.
void encodeSamples(const Audio& audio, SampleFormat format, int64_t first, int64_t count, std::vector<uint8_t>& out) {
    const int bits = bitsOf(format);
    // Full scale is 2^(bits - 1), the inverse of the factor in decodeSample: 32768 for 16 bits. It
    // plays no part for float32.
    const double scale = std::ldexp(1.0, bits - 1);
    for (int64_t i = first; i < first + count; ++i) {
        for (const auto& channel : audio.channels) {
            const float x = channel[static_cast<size_t>(i)];
            if (format == SampleFormat::float32) {
                // The float's bit pattern is written unchanged, so NaN, infinities and values
                // beyond ±1 are kept.
                uint32_t word;
                std::memcpy(&word, &x, 4);
                put32(out, word);
                continue;
            }
            // NaN becomes silence here because the clamp would let it through, and converting it
            // to an integer is undefined.
            double v = std::isnan(x) ? 0.0 : std::nearbyint(static_cast<double>(x) * scale);
            // The positive limit is one step short of full scale. In 16 bits, 1.0 scales to 32768
            // and is stored as 32767, while -1.0 is stored as -32768. Infinities end at the same
            // limits.
            v = std::clamp(v, -scale, scale - 1.0);
            // The step through int64_t matters for negative samples: converting a negative double
            // straight to an unsigned type is undefined, whereas the integer conversion wraps, so
            // -1 becomes 0xFFFFFFFF and its low bytes are the two's complement sample.
            const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(v));
            out.push_back(static_cast<uint8_t>(word));
            out.push_back(static_cast<uint8_t>(word >> 8));
            if (bits >= 24)
                out.push_back(static_cast<uint8_t>(word >> 16));
            if (bits == 32)
                out.push_back(static_cast<uint8_t>(word >> 24));
        }
    }
}

// Widens before multiplying, so that fitsInWav can see sizes beyond 32 bits. The pad byte is not
// included.
uint64_t dataBytes(int64_t frames, int channels, SampleFormat format) noexcept {
    return static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bitsOf(format) / 8);
}

// Builds everything up to the first sample byte. Its size fields are 32 bits wide, so the audio
// must satisfy fitsInWav; writeWavFile tests that before calling.
std::vector<uint8_t> encodeHeader(const Audio& audio, SampleFormat format, Header header) {
    const bool isFloat = format == SampleFormat::float32;
    const int bits = bitsOf(format);
    const uint32_t channels = static_cast<uint32_t>(audio.channelCount());
    const uint32_t blockAlign = channels * static_cast<uint32_t>(bits / 8);
    const uint32_t data = static_cast<uint32_t>(dataBytes(audio.frames(), audio.channelCount(), format));
    // Non-PCM data carries the extension size and a 'fact' chunk with the frame count.
    const uint32_t fmtSize = header == Header::extensible ? 40u : isFloat ? 18u : 16u;
    const bool fact = isFloat;
    // Sums the WAVE tag, the 'fmt ' chunk, the optional 'fact' chunk, the data chunk header, the
    // data and its pad byte. 100 stereo 16-bit frames give 4 + 24 + 0 + 8 + 400 = 436, in a file
    // of 444 bytes. The pad counts here but not in the data chunk's own size.
    const uint32_t riff = 4 + (8 + fmtSize) + (fact ? 12u : 0u) + 8 + data + (data & 1u);

    std::vector<uint8_t> out;
    // The longest header, extensible float, takes 12 + 48 + 12 + 8 = 80 bytes.
    out.reserve(80);
    putTag(out, "RIFF");
    put32(out, riff);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, fmtSize);
    const uint16_t tag = isFloat ? kTagFloat : kTagPcm;
    put16(out, header == Header::extensible ? kTagExtensible : tag);
    put16(out, channels);
    put32(out, static_cast<uint32_t>(audio.sampleRate));
    put32(out, static_cast<uint32_t>(audio.sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, static_cast<uint32_t>(bits));
    if (header == Header::extensible) {
        // The 22 extension bytes are valid bits (2), channel mask (4) and GUID (16), the GUID
        // being the tag plus the fourteen-byte tail.
        put16(out, 22);
        put16(out, static_cast<uint32_t>(bits));
        put32(out, channels == 1 ? 0x4u : channels == 2 ? 0x3u : 0u);  // centre; left and right
        put16(out, tag);
        for (uint8_t b : kGuidTail)
            out.push_back(b);
    } else if (isFloat) {
        // An extension of length zero, which accounts for the two bytes between a 16-byte and an
        // 18-byte 'fmt ' chunk.
        put16(out, 0);
    }
    if (fact) {
        putTag(out, "fact");
        put32(out, 4);
        put32(out, static_cast<uint32_t>(audio.frames()));
    }
    putTag(out, "data");
    put32(out, data);
    return out;
}

// Reads errno as it stands, so call it before any cleanup that could change it.
std::string systemError() { return std::strerror(errno); }

}  // namespace

const char* formatName(SampleFormat format) noexcept {
    switch (format) {
        case SampleFormat::pcm16: return "16-bit PCM";
        case SampleFormat::pcm24: return "24-bit PCM";
        case SampleFormat::pcm32: return "32-bit PCM";
        case SampleFormat::float32: return "32-bit float";
    }
    return "?";
}

int bitsOf(SampleFormat format) noexcept {
    switch (format) {
        case SampleFormat::pcm16: return 16;
        case SampleFormat::pcm24: return 24;
        case SampleFormat::pcm32:
        case SampleFormat::float32: return 32;
    }
    return 32;
}

// Chunks may come in any order, and unknown ones are skipped. The audio is cleared first and
// filled only after the last check, so a failure leaves it empty; a given layout is written only
// on success.
bool parseWav(std::span<const uint8_t> bytes, Audio& audio, std::string& error, Layout* layout) {
    audio = Audio{};
    const uint8_t* base = bytes.data();
    const size_t size = bytes.size();
    if (size >= 4 && (std::memcmp(base, "RF64", 4) == 0 || std::memcmp(base, "BW64", 4) == 0)) {
        error = "not a RIFF/WAVE file: 64-bit RF64 files are not read";
        return false;
    }
    if (size < 12 || std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
        error = size >= 4 && std::memcmp(base, "RIFF", 4) == 0 && size < 12 ? "truncated RIFF header"
                                                                            : "not a RIFF/WAVE file";
        return false;
    }
    // Held in 64 bits, since a declared size near 4 GiB plus 8 would wrap in 32. Bytes beyond this
    // end are ignored.
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(u32(base + 4));
    if (riffEnd > size) {
        error = "truncated file: the RIFF chunk declares " + std::to_string(riffEnd) + " bytes, the file holds " +
                std::to_string(size);
        return false;
    }

    Format format;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint64_t pos = 12;
    while (pos < riffEnd) {
        if (riffEnd - pos < 8) {
            error = "truncated chunk header at byte " + std::to_string(pos);
            return false;
        }
        const uint8_t* chunk = base + pos;
        const uint32_t chunkSize = u32(chunk + 4);
        const std::string name = chunkName(chunk);
        // The header test above guarantees that at least 8 bytes remain, so the unsigned
        // subtraction cannot wrap. Past this check the whole chunk body lies inside the buffer.
        if (chunkSize > riffEnd - pos - 8) {
            error = "truncated '" + name + "' chunk: it declares " + std::to_string(chunkSize) + " bytes, " +
                    std::to_string(riffEnd - pos - 8) + " remain";
            return false;
        }
        if (name == "fmt ") {
            if (haveFormat) {
                error = "inconsistent file: a second 'fmt ' chunk";
                return false;
            }
            if (!parseFormat(chunk + 8, chunkSize, format, error))
                return false;
            haveFormat = true;
        } else if (name == "data") {
            if (data) {
                error = "inconsistent file: a second 'data' chunk";
                return false;
            }
            // Only the position is noted; decoding waits until the loop ends because the 'fmt '
            // chunk may follow the data. The pointer is non-null even for an empty chunk, so zero
            // frames are accepted.
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte,
        // which a file may omit at its very end.
        pos += 8 + static_cast<uint64_t>(chunkSize) + (chunkSize & 1u);
    }
    if (!haveFormat) {
        error = "missing 'fmt ' chunk";
        return false;
    }
    if (!data) {
        error = "missing 'data' chunk";
        return false;
    }
    if (dataSize % format.blockAlign != 0) {
        error = "inconsistent 'data' chunk: " + std::to_string(dataSize) + " bytes is not a whole number of " +
                std::to_string(format.blockAlign) + "-byte frames";
        return false;
    }

    const int64_t frames = dataSize / format.blockAlign;
    const int bytesPerSample = format.bits / 8;
    // Rates above the largest int are capped, as the field in Audio is filled from an int.
    audio.sampleRate = static_cast<int>(std::min<uint32_t>(format.rate, 0x7FFFFFFFu));
    audio.channels.assign(format.channels, std::vector<float>(static_cast<size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i) {
        const uint8_t* frame = data + i * format.blockAlign;
        for (int ch = 0; ch < format.channels; ++ch) {
            audio.channels[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
                decodeSample(frame + ch * bytesPerSample, format);
        }
    }
    if (layout) {
        layout->format = sampleFormatOf(format);
        layout->header = format.header;
        layout->validBits = format.validBits;
    }
    return true;
}

bool readWavFile(const std::string& path, Audio& audio, std::string& error, Layout* layout) {
    audio = Audio{};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path + ": " + systemError();
        return false;
    }
    // Loads the whole file into memory. The extra parentheses keep this from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path + ": " + systemError();
        return false;
    }
    return parseWav(bytes, audio, error, layout);
}

// The 256 bytes left over cover the longest header and the pad. For 16-bit stereo the limit is
// 4294967039 / 4, or 1073741759 whole frames.
bool fitsInWav(int64_t frames, int channels, SampleFormat format) noexcept {
    // The RIFF size counts everything after its own eight bytes; keep room for the headers.
    return frames >= 0 && channels > 0 && dataBytes(frames, channels, format) <= 0xFFFFFFFFull - 256;
}

std::vector<uint8_t> encodeWav(const Audio& audio, SampleFormat format, Header header) {
    std::vector<uint8_t> out = encodeHeader(audio, format, header);
    encodeSamples(audio, format, 0, audio.frames(), out);
    // The header lengths are 44, 58, 68 or 80 bytes, all even, so the total is odd exactly when
    // the data is and needs the pad counted in the RIFF size.
    if (out.size() & 1u)
        out.push_back(0);
    return out;
}

bool writeWavFile(const std::string& path, const Audio& audio, SampleFormat format, Header header,
                  std::string& error) {
    if (audio.channelCount() <= 0 || audio.sampleRate <= 0) {
        error = "cannot write " + path + ": no channels or no sample rate";
        return false;
    }
    if (!fitsInWav(audio.frames(), audio.channelCount(), format)) {
        error = "cannot write " + path + ": " + std::to_string(audio.frames()) + " frames do not fit a WAV file";
        return false;
    }
    // The temporary file is placed beside the target, so the rename stays within one directory and
    // replaces the old file in one step. mkstemp overwrites the six X characters, hence a mutable
    // string.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + systemError();
        return false;
    }
    // mkstemp makes the file private; give it the permissions a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));

    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // The message is built before close and unlink, which may change errno. The descriptor
        // must be closed by hand here; after a successful fdopen, fclose does it.
        error = "cannot write " + path + ": " + systemError();
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = true;
    // The buffer starts with the header, so the first block carries the header and up to 8192
    // frames; after the clear, later blocks hold samples alone.
    std::vector<uint8_t> chunk = encodeHeader(audio, format, header);
    const int64_t frames = audio.frames();
    constexpr int64_t kChunkFrames = 8192;
    for (int64_t first = 0; ok && first < frames; first += kChunkFrames) {
        encodeSamples(audio, format, first, std::min(kChunkFrames, frames - first), chunk);
        ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
        chunk.clear();
    }
    if (ok && !chunk.empty())  // no frames: the header alone
        ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    if (ok && (dataBytes(frames, audio.channelCount(), format) & 1u))
        ok = std::fputc(0, file) != EOF;
    // Saved now because fclose and unlink can overwrite errno.
    int savedErrno = ok ? 0 : errno;
    // fclose runs on failure too, to release the descriptor. It also flushes buffered bytes, so a
    // full disk may show up only here; an earlier error keeps precedence.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    // Done only after a successful close, so an existing target stays untouched if any write
    // failed.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // EIO stands in when the failing call left errno at zero, so the message does not report
        // success.
        error = "cannot write " + path + ": " + std::strerror(savedErrno ? savedErrno : EIO);
        return false;
    }
    return true;
}

}  // namespace zorv::wav
