/*
 * Splits the address of a page's native call: parseNativeCallAddress cuts out the name and hands
 * only the parameter part to decodeNativeCallParameter.
 */
#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PercentEscapes.h"

namespace zorv::pipe {
namespace {

// The key and "=" that follow the "?".
constexpr std::size_t kKeyLength = 2;

}  // namespace

std::string decodeNativeCallParameter(std::string_view encoded) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Both digits must lie inside the text: in "%41" 0 + 2 < 3 holds and gives "A", while "%4"
        // is copied as it stands.
        const bool escape = encoded[i] == '%' && i + 2 < encoded.size();
        const int high = escape ? hexDigitValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(encoded[i + 2]) : -1;
        if (low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(encoded[i]);
        }
    }
    return decoded;
}

std::optional<NativeCall> parseNativeCallAddress(std::string_view address) {
    if (!address.starts_with(kNativeCallPrefix))
        return std::nullopt;
    const std::string_view rest = address.substr(kNativeCallPrefix.size());
    const std::size_t question = rest.find('?');
    NativeCall call;
    call.name = std::string(rest.substr(0, question));
    // The length is tested first because substr throws for a start past the end, as in "save?a";
    // "save?a=%41b" gives the name "save" and the parameter "Ab".
    if (question != std::string_view::npos && rest.size() - question - 1 > kKeyLength)
        call.parameter = decodeNativeCallParameter(rest.substr(question + 1 + kKeyLength));
    return call;
}

}  // namespace zorv::pipe
