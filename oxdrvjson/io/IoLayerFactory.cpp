// The transport factory: a connection URI chooses the transport and its settings.
#include "io/IoLayer.h"

#include "io/SerialIO.h"
#include "io/SslSocketIO.h"
#include "io/StubIoLayer.h"
#include "io/TcpSocketIO.h"
#include "io/UriUtil.h"
#include "log/Log.h"

#include <spdlog/logger.h>

namespace oxtools {
namespace {

SerialIO::StopBits getStopBits(boost::urls::url_view url, spdlog::logger& log)
{
    const std::string value = queryArgumentValue(url, "stopbits");
    if (value == "2" || value == "two")
        return SerialIO::TwoStop;
    if (value == "1.5" || value == "one-half")
        return SerialIO::OneAndHalfStop;
    if (value.empty() || value == "1" || value == "one")
        return SerialIO::OneStop;
    log.error("Bad stopbits `{}`", value);
    log.error("Using default `{}`", "one");
    return SerialIO::OneStop;
}

SerialIO::Parity getParity(boost::urls::url_view url, spdlog::logger& log)
{
    const std::string value = queryArgumentValue(url, "parity");
    if (value.empty() || value == "none")
        return SerialIO::NoParity;
    if (value == "even")
        return SerialIO::EvenParity;
    if (value == "odd")
        return SerialIO::OddParity;
    if (value == "mark")
        return SerialIO::MarkParity;
    if (value == "space")
        return SerialIO::SpaceParity;
    log.error("Bad parity `{}`", value);
    log.error("Using default `{}`", "none");
    return SerialIO::NoParity;
}

int getBaudRate(boost::urls::url_view url, spdlog::logger& log)
{
    constexpr int kDefault = 4800;
    const std::string value = queryArgumentValue(url, "baudrate");
    if (value.empty()) {
        log.warn("Empty baudrate, using default: {} ", kDefault);
        return kDefault;
    }
    const auto number = readUnsigned(value);
    if (!number || *number > 0x7FFFFFFF) {
        log.error("Empty/bad baudrate `{}`", value);
        log.warn("Using default `{}`", kDefault);
        return kDefault;
    }
    return static_cast<int>(*number);
}

} // namespace

std::unique_ptr<IoLayer> IoLayer::createFromURI(const std::string& uri)
{
    static const auto log = getLog("createFromURI");
    setFunctionLogLevel(*log);
    if (uri.empty() || uri == "stub")
        return std::make_unique<StubIoLayer>();
    const auto url = parseUri(uri);
    if (!url) {
        log->error("io_url looks bad: {}", uri);
        return std::make_unique<StubIoLayer>();
    }
    log->debug("io_url looks good: {}", uri);
    const std::string path = uriDevicePath(*url);
    const std::string scheme(url->scheme());
    if (scheme == "serial") {
        const int baudRate = getBaudRate(*url, *log);
        return std::make_unique<SerialIO>(path, baudRate, 8, getStopBits(*url, *log), getParity(*url, *log),
                                          SerialIO::NoFlowControl);
    }
    if (scheme == "tcp") {
        const HostPort hp = uriHostPort(*url);
        return std::make_unique<TcpSocketIO>(hp.host, hp.port);
    }
    if (scheme == "ssl" || scheme == "tls" || scheme == "https") {
        const HostPort hp = uriHostPort(*url);
        std::string caPath = queryArgumentValue(*url, "ca_path");
        if (caPath.empty())
            caPath = SslSocketIO::default_cert_path();
        const std::string verification = queryArgumentValue(*url, "verification");
        const bool verify = !(verification == "skip" || verification == "ignore");
        return std::make_unique<SslSocketIO>(hp.host, hp.port, caPath, verify, queryArgumentValue(*url, "cn_host"));
    }
    if (scheme == "tcpfd")
        return std::make_unique<TcpSocketIO>(static_cast<int>(std::stoul(path)));
    log->error("invalid uri scheme: {}, returning stub iolayer", scheme);
    return std::make_unique<StubIoLayer>();
}

} // namespace oxtools
