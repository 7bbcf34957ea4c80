#pragma once
// Reading connection and service URIs (RFC 3986, Boost.URL): query values,
// the device path, host and port. Shared by the transport factory, the
// protocol choice and the marking-check client.

#include <boost/url/url_view.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oxtools {

constexpr std::uint16_t kDefaultRegisterPort = 7778;
// Used when a URI names no host.
constexpr const char* kDefaultRegisterHost = "127.0.0.1";

struct HostPort {
    std::string host;
    std::uint16_t port = kDefaultRegisterPort;
};

// The URI parsed as an absolute URI (a scheme is required).
std::optional<boost::urls::url_view> parseUri(std::string_view text);
// The decoded value of the first query parameter named exactly `key`; empty
// when there is none or it has no value.
std::string queryArgumentValue(boost::urls::url_view url, std::string_view key);
// The decoded host when the URI has a non-empty one, else the decoded path.
std::string uriDevicePath(boost::urls::url_view url);
// Host (decoded, possibly empty) and port; a missing or bad port logs
// "Empty/bad port value. Using default `7778`" on the logger "getUriHostPort"
// and gives 7778 (443 for an "https" URI without a port).
HostPort uriHostPort(boost::urls::url_view url);
// Reads an unsigned decimal number as the standard conversion does (leading
// blanks skipped, digits up to the first other character).
std::optional<unsigned long long> readUnsigned(const std::string& text);

} // namespace oxtools
