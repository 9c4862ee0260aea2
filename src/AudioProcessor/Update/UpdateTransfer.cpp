/*
 * Carries out one GET with the object's limits and decides from a JSON feed whether an update is
 * due. The feed text goes through parseUpdateFeed, and isUpdateAvailable then compares its version
 * with the program's, number by number. Unusable input leads to an empty optional or to zeros, not
 * to an error text.
 */
#include "src/AudioProcessor/Update/UpdateTransfer.h"

#include <charconv>

#include "platform/http/JsonAnswer.h"

namespace zorv {

http::http() : http(Limits{}) {}

http::http(Limits limits) : limits_(limits) {}

bool http::get(const std::string& address, std::string& target, std::string& error, bool toFile) {
    net::Request request;
    request.address = address;
    request.timeout = limits_.timeout;
    request.bodyCap = limits_.bodyCap;
    request.progress = &progress_;
    const net::Result result = toFile ? transfer_.getToFile(request, target) : transfer_.get(request, target);
    error = result.error;
    return result.ok;
}

// "1.10.2-beta" gives 1, 10, 2 and the rest is ignored. In "1." the separator is skipped, nothing
// is left to read, and the last two stay 0.
_version::_version(std::string_view text) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end)
                return;
            ++at;  // the separator, whatever it is
        }
        int value = 0;
        const auto [next, failure] = std::from_chars(at, end, value);
        if (failure != std::errc())
            return;
        numbers_[i] = value;
        at = next;
    }
}

// Numbers are compared, not text: 1.0.2 is less than 1.0.10, because 2 < 10.
bool _version::lessThan(const _version& other) const {
    for (int i = 0; i < 3; ++i)
        if (numbers_[i] != other.numbers_[i])
            return numbers_[i] < other.numbers_[i];
    return false;
}

std::optional<UpdateFeed> parseUpdateFeed(std::string_view answer) {
    Json::Value root;
    if (!net::parseJson(answer, root) || !root.isObject())
        return std::nullopt;
    // A missing key yields a null value, which the string check below refuses like a wrong type.
    const Json::Value version = root.get("version", Json::Value());
    const Json::Value url = root.get("url", Json::Value());
    if (!version.isString() || !url.isString())
        return std::nullopt;
    return UpdateFeed{version.asString(), url.asString()};
}

bool isUpdateAvailable(const UpdateFeed& feed) { return _version(kProgramVersion).lessThan(_version(feed.version)); }

std::string updateFeedAddress(const net::ServiceSettings& settings) {
    std::string address = settings.text(net::service_keys::kUpdateFeedAddress);
    if (!address.empty() && address.find("://") == std::string::npos)
        address.insert(0, "https://");
    return address;
}

}  // namespace zorv
