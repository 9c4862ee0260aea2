#include "platform/ipc/MessageFrame.h"

#include <algorithm>

namespace zorv::ipc {

namespace {
std::uint32_t readLittleEndian(const unsigned char* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void writeLittleEndian(std::uint32_t value, unsigned char* bytes) noexcept {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}
}  // namespace

std::array<unsigned char, kFrameHeaderBytes> frameHeader(std::uint32_t size) noexcept {
    std::array<unsigned char, kFrameHeaderBytes> header{};
    writeLittleEndian(kMessageHeader, header.data());
    writeLittleEndian(size, header.data() + 4);
    return header;
}

FrameReader::Fault FrameReader::feed(std::string_view bytes, std::vector<std::string>& bodies) {
    while (!bytes.empty() && fault_ == Fault::none) {
        if (headerFill_ < kFrameHeaderBytes) {
            const std::size_t take = std::min(kFrameHeaderBytes - headerFill_, bytes.size());
            std::copy_n(bytes.data(), take, header_.data() + headerFill_);
            headerFill_ += take;
            bytes.remove_prefix(take);
            if (headerFill_ < kFrameHeaderBytes)
                break;
            if (readLittleEndian(header_.data()) != kMessageHeader) {
                fault_ = Fault::wrongHeader;
                break;
            }
            size_ = readLittleEndian(header_.data() + 4);
            if (size_ > kMaxMessageBytes) {
                fault_ = Fault::tooLarge;
                break;
            }
            body_.clear();
        }
        const std::size_t take = std::min<std::size_t>(size_ - body_.size(), bytes.size());
        body_.append(bytes.data(), take);
        bytes.remove_prefix(take);
        if (body_.size() == size_) {
            if (size_ > 0)
                bodies.push_back(std::move(body_));
            body_ = std::string();
            headerFill_ = 0;
        }
    }
    return fault_;
}

}  // namespace zorv::ipc
