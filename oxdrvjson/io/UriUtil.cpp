/*
 * Splits connection URIs into the pieces the transports need. parseUri yields a view that the
 * other functions read, and they return decoded copies; a bad port falls back to a default instead
 * of failing.
 */
#include "io/UriUtil.h"

#include "log/Log.h"

#include <boost/url/parse.hpp>
#include <spdlog/logger.h>

#include <stdexcept>

namespace oxtools {

std::optional<boost::urls::url_view> parseUri(std::string_view text)
{
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed)
        return std::nullopt;
    // The view points into the caller's text, which has to outlive it.
    return *parsed;
}

std::string queryArgumentValue(boost::urls::url_view url, std::string_view key)
{
    for (const auto& param : url.params()) {
        if (param.key == key)
            return param.has_value ? std::string(param.value) : std::string();
    }
    return {};
}

std::string uriDevicePath(boost::urls::url_view url)
{
    if (url.has_authority() && !url.encoded_host().empty())
        return std::string(url.host());
    return std::string(url.path());
}

std::optional<unsigned long long> readUnsigned(const std::string& text)
{
    try {
        std::size_t used = 0;
        return std::stoull(text, &used, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HostPort uriHostPort(boost::urls::url_view url)
{
    static const auto log = getLog("getUriHostPort");
    setFunctionLogLevel(*log);
    HostPort result;
    result.host = url.has_authority() ? std::string(url.host()) : std::string();
    if (url.has_port()) {
        const auto port = readUnsigned(std::string(url.port()));
        // Port 70000 is out of range and falls through to 7778, even for https; 443 applies when
        // no port is written.
        if (port && *port <= 65535 && !url.port().empty()) {
            result.port = static_cast<std::uint16_t>(*port);
            return result;
        }
    } else if (url.scheme() == "https") {
        result.port = 443;
        return result;
    }
    log->error("Empty/bad port value. Using default `{}`", kDefaultRegisterPort);
    result.port = kDefaultRegisterPort;
    return result;
}

} // namespace oxtools
