#include "printerprotocol/ConnectionUri.h"

#include "log/Log.h"
#include "messages/Localizer.h"
#include "printerprotocol/ProtocolV1.h"
#include "printerprotocol/ProtocolV2.h"

#include <spdlog/logger.h>

namespace oxdrv {
namespace {

std::shared_ptr<spdlog::logger> functionLog(const char* name)
{
    auto log = oxtools::getLog(name);
    oxtools::setFunctionLogLevel(*log);
    return log;
}

} // namespace

std::int64_t getTimeout(boost::urls::url_view url)
{
    static const auto log = functionLog("getTimeout");
    oxtools::setFunctionLogLevel(*log);
    const auto value = oxtools::readUnsigned(oxtools::queryArgumentValue(url, "timeout"));
    if (value && *value <= static_cast<unsigned long long>(INT64_MAX)) {
        log->info("timeout: {}", *value);
        return static_cast<std::int64_t>(*value);
    }
    const MessagesLanguage lang = Localizer::currentLang();
    log->error("{}", Localizer::getCommonMessage(FmtMessage::BadTimeout, lang, "???"));
    log->error("{}", Localizer::getCommonMessage(FmtMessage::UsingDefault, lang, PrinterProtocol::kDefaultTimeout));
    return PrinterProtocol::kDefaultTimeout;
}

bool isConnectUriValid(const std::string& uri)
{
    static const auto log = functionLog("isConnectUriValid");
    oxtools::setFunctionLogLevel(*log);
    const bool valid = oxtools::parseUri(uri).has_value();
    log->info(valid ? "io_url looks good" : "io_url looks bad");
    return valid;
}

std::string getUriPath(const std::string& uri)
{
    const auto url = oxtools::parseUri(uri);
    return url ? oxtools::uriDevicePath(*url) : std::string();
}

oxtools::HostPort getUriHostPort(const std::string& uri)
{
    const auto url = oxtools::parseUri(uri);
    if (!url)
        return {oxtools::kDefaultRegisterHost, oxtools::kDefaultRegisterPort};
    return oxtools::uriHostPort(*url);
}

std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri, std::unique_ptr<oxtools::IoLayer> link)
{
    static const auto log = functionLog("getProtocolFromString");
    oxtools::setFunctionLogLevel(*log);
    const auto url = oxtools::parseUri(uri);
    if (!url) {
        log->info("fallback to protocol v1");
        return std::make_unique<ProtocolV1>(std::move(link));
    }
    if (!oxtools::queryArgumentValue(*url, "byte_timeout").empty())
        log->warn("byte_timeout deprecated, only timeout used");
    if (oxtools::queryArgumentValue(*url, "protocol") == "v2") {
        log->info("protocol v2");
        auto protocol = std::make_unique<ProtocolV2>(std::move(link));
        protocol->setTimeout(getTimeout(*url));
        return protocol;
    }
    log->info("protocol v1");
    auto protocol = std::make_unique<ProtocolV1>(std::move(link));
    protocol->setTimeout(getTimeout(*url));

    static const auto enqLog = functionLog("getCheckStateType");
    oxtools::setFunctionLogLevel(*enqLog);
    const bool enforced = oxtools::queryArgumentValue(*url, "enq_mode").rfind('1', 0) == 0;
    protocol->setEnqEnforced(enforced);
    enqLog->info("enq_mode: {}", enforced ? "enforced" : "auto");

    static const auto ackLog = functionLog("getACKTimeout");
    oxtools::setFunctionLogLevel(*ackLog);
    std::int64_t ack = protocol->timeout();
    const std::string ackText = oxtools::queryArgumentValue(*url, "ack_timeout");
    if (!ackText.empty()) {
        const auto value = oxtools::readUnsigned(ackText);
        if (value && *value <= static_cast<unsigned long long>(INT64_MAX)) {
            ack = static_cast<std::int64_t>(*value);
            ackLog->info("ack_timeout: {}", ack);
        } else {
            ackLog->error("invalid ack_timeout value");
        }
    }
    if (ack != protocol->ackTimeout()) {
        protocol->setAckTimeout(ack);
        protocol->warnAckTimeout();
    }

    const std::string plain = oxtools::queryArgumentValue(*url, "plain_transfer");
    if (plain == "auto") {
        protocol->setPlainTransferAutomatic(true);
    } else if (plain == "on" || plain == "force") {
        protocol->setPlainTransferAutomatic(false);
        if (!protocol->plainTransferEnabled()) {
            protocol->setPlainTransferEnabled(true);
            log->info("plain transfer mode {}", "enabled");
        }
    } else {
        protocol->setPlainTransferAutomatic(false);
        if (protocol->plainTransferEnabled()) {
            protocol->setPlainTransferEnabled(false);
            log->info("plain transfer mode {}", "disabled");
        }
    }
    return protocol;
}

} // namespace oxdrv
