#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PercentEscapes.h"

// How a native call of the page travels inside the engine. The page asks
// for "http://native/..."; the web-process extension gives every document a
// secret and makes the document's own requests to that address carry it
// ("http://native/.zorv-frame-<secret>/..."), so that it can tell which frame
// asked. It then rewrites the request into the custom scheme, with that
// frame's address as the extension sees it; a request that names no known
// secret carries an empty frame address, which the client handler refuses.
// Requests that name the custom scheme themselves are cancelled by the
// extension: only its own rewrites reach the scheme.
//
// Header-only: the extension is built alone, without our libraries.
namespace webrunlet::scheme {

inline constexpr std::string_view kNativePrefix = "http://native/";
inline constexpr std::string_view kScheme = "zorv-native";
inline constexpr std::string_view kSchemePrefix = "zorv-native:";
inline constexpr std::string_view kCallPrefix = "zorv-native://call/?";
inline constexpr std::string_view kFrameTag = ".zorv-frame-";

// What the extension learned of a native call.
struct SchemeCall {
    std::string address;       // the page's "http://native/..." address, the frame's tag removed
    std::string frameAddress;  // the requesting frame's document; empty when unknown
    bool frameIsMain = false;
    std::uint64_t frameId = 0;
};

// Strict: every "%" must start two hex digits. None otherwise.
inline std::optional<std::string> percentDecodeStrict(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        const int high = i + 1 < text.size() ? zorv::pipe::hexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? zorv::pipe::hexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// "http://native/.zorv-frame-<secret>/<rest>": the secret and the untagged
// address. None for an address without a tag.
struct TaggedAddress {
    std::string secret;
    std::string address;
};

inline std::optional<TaggedAddress> splitFrameTag(std::string_view address) {
    if (!address.starts_with(kNativePrefix))
        return std::nullopt;
    std::string_view rest = address.substr(kNativePrefix.size());
    if (!rest.starts_with(kFrameTag))
        return std::nullopt;
    rest.remove_prefix(kFrameTag.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    return TaggedAddress{std::string(rest.substr(0, slash)),
                         std::string(kNativePrefix) + std::string(rest.substr(slash + 1))};
}

inline std::string schemeAddressOf(const SchemeCall& call) {
    std::string uri(kCallPrefix);
    uri += "frame=" + zorv::pipe::percentEncode(call.frameAddress);
    uri += "&main=";
    uri += call.frameIsMain ? '1' : '0';
    uri += "&id=" + std::to_string(call.frameId);
    uri += "&address=" + zorv::pipe::percentEncode(call.address);
    return uri;
}

// The fields, in the order schemeAddressOf writes them. None for anything else.
inline std::optional<SchemeCall> parseSchemeAddress(std::string_view uri) {
    if (!uri.starts_with(kCallPrefix))
        return std::nullopt;
    std::string_view rest = uri.substr(kCallPrefix.size());
    const auto field = [&rest](std::string_view name, bool last) -> std::optional<std::string_view> {
        if (!rest.starts_with(name) || rest.size() <= name.size() || rest[name.size()] != '=')
            return std::nullopt;
        rest.remove_prefix(name.size() + 1);
        const std::size_t end = last ? rest.size() : rest.find('&');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view value = rest.substr(0, end);
        rest.remove_prefix(last ? end : end + 1);
        return value;
    };
    const auto frame = field("frame", false);
    const auto main = frame ? field("main", false) : std::nullopt;
    const auto id = main ? field("id", false) : std::nullopt;
    const auto address = id ? field("address", true) : std::nullopt;
    if (!address || (*main != "0" && *main != "1") || id->empty() || id->size() > 20)
        return std::nullopt;
    SchemeCall call;
    for (const char c : *id) {
        if (c < '0' || c > '9')
            return std::nullopt;
        call.frameId = call.frameId * 10 + static_cast<std::uint64_t>(c - '0');
    }
    std::optional<std::string> frameAddress = percentDecodeStrict(*frame);
    std::optional<std::string> original = percentDecodeStrict(*address);
    if (!frameAddress || !original)
        return std::nullopt;
    call.frameAddress = std::move(*frameAddress);
    call.frameIsMain = *main == "1";
    call.address = std::move(*original);
    return call;
}

}  // namespace webrunlet::scheme
