#include "printerprotocol/DeviceDiscoverer.h"

#include "io/SerialIO.h"
#include "log/Log.h"
#include "printerprotocol/ProtocolV1.h"
#include "printerprotocol/ProtocolV2.h"
#include "printerprotocol/StatusCommands.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <regex>
#include <set>

namespace oxdrv {

std::vector<NetworkDevice> DeviceDiscoverer::listenNetwork(std::chrono::milliseconds timeout, bool returnFirst,
                                                           const std::string& address, std::uint16_t port)
{
    static const auto log = oxtools::getLog("listenNetwork");
    log->set_level(spdlog::level::info);
    static const std::regex announcement("KKT SN (\\d+); IP ([0-9.]+); port (\\d{1,5})");
    std::vector<NetworkDevice> devices;
    UdpBroadcastRecevier receiver(address, port);
    log->info("listen for udp broadcast on: {}:{} for {} ms", address, port, timeout.count());
    const auto start = std::chrono::steady_clock::now();
    if (timeout.count() <= 0)
        return devices;
    std::set<std::string> seen;
    for (;;) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const int received = receiver.waitForMessage(timeout - elapsed);
        if (received < 1) {
            log->info("no more broadcast message received in {} ms", timeout.count());
            return devices;
        }
        log->info("received {} bytes via upd broadcast", received);
        std::cmatch match;
        if (!std::regex_search(receiver.message(), match, announcement)) {
            log->info("message does not contain valid KKT broadcast");
        } else {
            const std::string serial = match[1], host = match[2], portText = match[3];
            const unsigned long devicePort = std::stoul(portText);
            if (devicePort == 0 || devicePort > 65535) {
                log->error("bad port: {}, skip device", portText);
            } else {
                log->info("return first: {}", returnFirst);
                if (seen.insert(host + portText + serial).second) {
                    log->info("new device with SN {} can be found on {}:{}", serial, host, devicePort);
                    devices.push_back({host, serial, static_cast<std::uint16_t>(devicePort)});
                    if (returnFirst)
                        return devices;
                } else {
                    log->info("duplicate device discovered on {}:{} skipping", host, devicePort);
                }
            }
        }
        if (std::chrono::steady_clock::now() - start >= timeout)
            return devices;
    }
}

std::vector<SerialDevice> DeviceDiscoverer::searchComPorts(ProtocolVersion version, std::chrono::milliseconds timeout,
                                                          const std::vector<std::string>& ports)
{
    static const auto log = oxtools::getLog("searchComPorts");
    log->set_level(spdlog::level::info);
    static const GetDeviceModelCommand probe;
    log->info("begin discover serial ports, timeout: {}", timeout.count());
    std::vector<SerialDevice> devices;
    const std::vector<std::string> names = ports.empty() ? oxtools::getComPorts() : ports;
    for (const std::string& name : names) {
        for (const std::uint32_t baud : {115200u, 57600u, 38400u, 19200u, 9600u, 4800u, 2400u}) {
            log->info("trying port {} baudrate {}", name, baud);
            auto link = oxtools::IoLayer::createFromURI(fmt::format("serial://{}?baudrate={}", name, baud));
            link->setTimeout(timeout);
            std::unique_ptr<PrinterProtocol> protocol;
            if (version == ProtocolVersion::V2)
                protocol = std::make_unique<ProtocolV2>(std::move(link));
            else
                protocol = std::make_unique<ProtocolV1>(std::move(link));
            protocol->setTimeout(timeout.count());
            if (!protocol->connect()) {
                log->info("unable to connect");
                continue;
            }
            log->info("connect succeed!");
            log->info("trying to get device model");
            const auto answer = protocol->execute(probe);
            if (answer.resultCode != 0)
                continue;
            log->info("device {} can be found on port {} with baudrate {}",
                      oxtools::Encodings::cp1251_to_utf8(answer.description), name, baud);
            devices.push_back({name, baud, version});
            break;
        }
    }
    return devices;
}

} // namespace oxdrv
