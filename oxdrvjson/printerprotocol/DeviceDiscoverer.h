#pragma once
// Finding registers: the UDP announcements of network registers, or probing
// serial ports at every supported baud rate.

#include "printerprotocol/UdpBroadcastRecevier.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace oxdrv {

enum class ProtocolVersion : std::uint8_t { V1 = 0, V2 = 1 };

struct NetworkDevice {
    std::string host;
    std::string serialNumber;
    std::uint16_t port = 0;
};

struct SerialDevice {
    std::string port;
    std::uint32_t baudRate = 0;
    ProtocolVersion protocol = ProtocolVersion::V1;
};

class DeviceDiscoverer {
public:
    static constexpr std::uint16_t kAnnouncementPort = 16327;
    static constexpr const char* kListenAddress = "0.0.0.0";

    // Listens on the given address and port (all addresses, 16327 by default).
    static std::vector<NetworkDevice> listenNetwork(std::chrono::milliseconds timeout, bool returnFirst,
                                                    const std::string& address = kListenAddress,
                                                    std::uint16_t port = kAnnouncementPort);
    // Probes the given ports, or the system's list when none are given.
    static std::vector<SerialDevice> searchComPorts(ProtocolVersion version, std::chrono::milliseconds timeout,
                                                    const std::vector<std::string>& ports = {});
};

} // namespace oxdrv
