#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The frame of one message between instances, as the application frame's
// interprocess connection writes it, kept byte for byte so that every build
// of the program reads every other:
//
//   4 bytes  header number 0xf2b49e2c, little-endian (2C 9E B4 F2)
//   4 bytes  body size, little-endian
//   n bytes  body (UTF-8 JSON text, no terminator)
//
// A body of size 0 carries nothing and is not delivered.
namespace zorv::ipc {

inline constexpr std::uint32_t kMessageHeader = 0xf2b49e2cU;
// The body is one small JSON object; anything larger is refused. A frame
// announcing more drops its connection before a byte of it is kept.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
inline constexpr std::size_t kFrameHeaderBytes = 8;
// How long a send may take, and how long the bytes of a message may stop
// arriving before its connection is dropped.
inline constexpr std::chrono::milliseconds kTransferBound{2000};

// The 8 bytes in front of a body of `size` bytes.
std::array<unsigned char, kFrameHeaderBytes> frameHeader(std::uint32_t size) noexcept;

// Cuts a connection's byte stream into message bodies. Feed it what the
// socket gives, in any pieces; it never keeps more than one body.
class FrameReader {
public:
    enum class Fault {
        none,
        wrongHeader,  // the stream is not ours, or out of step: it cannot be resynchronised
        tooLarge,     // the announced size is above kMaxMessageBytes
    };

    // Appends the complete bodies found in `bytes` to `bodies` (size-0
    // frames add nothing). After a fault the reader takes nothing more.
    Fault feed(std::string_view bytes, std::vector<std::string>& bodies);

    // True while a frame has begun and not ended: a peer leaving now cuts
    // a message short.
    bool inMessage() const noexcept { return headerFill_ > 0; }
    Fault fault() const noexcept { return fault_; }
    // The size of the frame being read (valid once its header is complete).
    std::uint32_t announcedSize() const noexcept { return size_; }

private:
    std::array<unsigned char, kFrameHeaderBytes> header_{};
    std::size_t headerFill_ = 0;
    std::uint32_t size_ = 0;
    std::string body_;
    Fault fault_ = Fault::none;
};

}  // namespace zorv::ipc
