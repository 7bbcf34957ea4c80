#pragma once
// The framing side of a connection URI: "protocol", "timeout", "enq_mode",
// "ack_timeout" and "plain_transfer" choose and set up the framing over a
// link made from the same URI.

#include "io/IoLayer.h"
#include "io/UriUtil.h"
#include "printerprotocol/PrinterProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace oxdrv {

std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri, std::unique_ptr<oxtools::IoLayer> link);
bool isConnectUriValid(const std::string& uri);
std::string getUriPath(const std::string& uri);
oxtools::HostPort getUriHostPort(const std::string& uri);
std::int64_t getTimeout(boost::urls::url_view url);

} // namespace oxdrv
