// Connecting and disconnecting the register, the connection URI and the
// connection properties kept in step with it, and the search for a register.
#include "classic/ClassicImpl.h"

#include "log/Log.h"
#include "printerprotocol/ConnectionUri.h"
#include "printerprotocol/DeviceDiscoverer.h"
#include "printerprotocol/StatusCommands.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <ctime>
#include <string>

namespace kkt_driver {

using Impl = classic_interface::Impl;

namespace {

// The firmware date as the register states it, whatever year its bytes make
// (a clock time point in nanoseconds holds no year past 2262).
void logFirmwareDate(spdlog::logger& log, std::time_t date)
{
    // gmtime_r returns null when the year does not fit its result; the raw number of seconds is
    // logged then.
    std::tm fields{};
    if (gmtime_r(&date, &fields))
        log.info("fw_date: {:%Y-%m-%d %H:%M:%S}", fields);
    else
        log.info("fw_date: {}", static_cast<long long>(date));
}

// The BaudRate property holds a position in this table, not a rate: 4800 is 1 and 115200 is 6.
// Reordering the entries would change the meaning of values callers already use.
constexpr std::array<int, 7> kBaudRates = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kTypeSerial = 0;
constexpr int kTypeTcp = 6;

// Gives -1 for a rate outside the table; the callers then leave BaudRate as it was.
int baudIndex(long long rate)
{
    for (std::size_t i = 0; i < kBaudRates.size(); ++i)
        if (kBaudRates[i] == rate)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Replaces the device with one made from ConnectionURI, hands it the passwords and the reconnect
// setting, and only then opens the link and queries the register. Failures leave by exception, and
// by then the previous device object is already gone.
void Impl::Connect()
{
    device = oxdrv::HaldenFiscalPrinter::instanceFromURI(ConnectionURI.get());
    if (device->operatorPassword() != Password.get())
        device->setOperatorPassword(Password.get());
    device->updatePassword();
    const auto admin = static_cast<std::uint32_t>(SysAdminPassword.get());
    if (device->adminPassword() != admin)
        device->setAdminPassword(admin);
    device->updatePassword();
    device->setAutoReconnect(ReconnectPort.get());
    device->nativePrinter();
    // connect() reports only true or false. Wrapping that in a response lets checkResult set
    // ResultCode or throw, just as it does for a register's answer.
    oxdrv::BaseResponse judged;
    judged.resultCode = device->executor().protocol().connect() ? oxdrv::errc::NoError : oxdrv::errc::IoError;
    checkResult(judged);
    Connected.set(true);
    GetDeviceMetrics();
    GetECRStatus();
    logger->info("model: {}", UModel.get());
    logger->info("desciption: {}", UDescription.get());
    logFirmwareDate(*logger, static_cast<std::time_t>(ECRSoftDate.get()));
    if (AutoEoD.get())
        device->startEodService(OFDPollPeriod.get());
    // This step can only switch the extra error query off, when the register's flags lack it; a
    // flag that is already false stays false.
    if (errorDescriptionEnabled)
        errorDescriptionEnabled = (device->properties().flags & oxdrv::DeviceProperties::kFlagErrorTexts) != 0;
    // The exchange context belongs to the settings it was made with, so the next online check
    // after a connect builds a new one.
    crpt.reset();
}

void Impl::Disconnect()
{
    device->nativePrinter();
    device->executor().protocol().disconnect();
    // A fresh device takes the old one's place instead of null, because other methods use the
    // pointer without testing it.
    device = std::make_unique<oxdrv::HaldenFiscalPrinter>();
    ResultCode.set(0);
    Connected.set(false);
}

// An invalid URI is ignored without an exception, and ConnectionURI and the properties derived
// from it keep their values.
void Impl::Set_ConnectionURI(const std::string& uri)
{
    if (!oxdrv::isConnectUriValid(uri))
        return;
    ConnectionURI.set(uri);
    updateConnectionURIRelatedProperties();
}

// Splits ConnectionURI into the separate connection properties, the reverse of
// updateConnectionURI. Errors are logged and not passed on, so properties set before an error keep
// their new values.
void Impl::updateConnectionURIRelatedProperties()
{
    static const auto log = oxtools::getLog("updateConnectionURIRelatedProperties");
    oxtools::setFunctionLogLevel(*log);
    try {
        const std::string uri = ConnectionURI.get();
        const auto url = oxtools::parseUri(uri);
        if (!url)
            throw std::invalid_argument("the connection URI does not parse");
        const std::string scheme(url->scheme());
        // Another scheme leaves the connection type and the address properties alone, but the
        // protocol and timeout below are still taken from the URI.
        if (scheme == "tcp")
            ConnectionType.set(kTypeTcp);
        else if (scheme == "serial")
            ConnectionType.set(kTypeSerial);
        const std::string path = oxdrv::getUriPath(uri);
        const std::string protocol = oxtools::queryArgumentValue(*url, "protocol");
        const std::string timeout = oxtools::queryArgumentValue(*url, "timeout");
        if (scheme == "serial") {
            // A serial URI without a baudrate argument counts as 4800, which sets BaudRate to 1.
            std::string baud = oxtools::queryArgumentValue(*url, "baudrate");
            if (baud.empty())
                baud = "4800";
            try {
                const int index = baudIndex(std::stoll(baud));
                if (index >= 0)
                    BaudRate.set(index);
            } catch (const std::logic_error&) {
                log->error("invalid baudate value: {}, using default: {}", baud, 4800);
            }
            ComPath.set(path);
        } else if (scheme == "tcp") {
            const oxtools::HostPort hp = oxdrv::getUriHostPort(uri);
            TCPPort.set(hp.port);
            IPAddress.set(hp.host);
            // Both address properties get the same host, so updateConnectionURI builds the same
            // address whichever of them UseIPAddress selects.
            ComputerName.set(IPAddress.get());
        }
        // Anything but "v2", a missing argument included, selects the first protocol.
        ProtocolType.set(protocol == "v2" ? 1 : 0);
        if (!timeout.empty()) {
            try {
                Timeout.set(std::stoi(timeout));
            } catch (const std::logic_error&) {
                log->error("invalid timeout value: {}, using default: {}", timeout, 15000);
            }
        }
    } catch (const std::exception& e) {
        log->error("failed: {}", e.what());
    } catch (...) {
        log->error("failed: {}", "unknown error");
    }
}

// Builds ConnectionURI from the separate properties. A serial port with Timeout 3000, ProtocolType
// 0 and BaudRate 1 gets the arguments timeout=3000&protocol=v1&baudrate=4800. An unknown
// connection type gives "invalid" as both scheme and address instead of an exception.
void Impl::updateConnectionURI()
{
    const int type = ConnectionType.get();
    const char* scheme = type == kTypeTcp ? "tcp" : type == kTypeSerial ? "serial" : "invalid";
    std::string address = "invalid";
    if (type == kTypeTcp)
        address = fmt::format("{}:{}", UseIPAddress.get() ? IPAddress.get() : ComputerName.get(), TCPPort.get());
    else if (type == kTypeSerial)
        address = ComPath.get();
    std::string uri =
        fmt::format("{}://{}?timeout={}&protocol={}", scheme, address, Timeout.get(), ProtocolType.get() == 1 ? "v2" : "v1");
    if (type == kTypeSerial) {
        // An index outside the table adds no baudrate argument, which
        // updateConnectionURIRelatedProperties reads back as 4800.
        const int index = BaudRate.get();
        if (index >= 0 && index < static_cast<int>(kBaudRates.size()))
            uri += fmt::format("&baudrate={}", kBaudRates[static_cast<std::size_t>(index)]);
    }
    logger->debug("updated ConnectionURI:{}", uri);
    ConnectionURI.set(uri);
}

// Looks on the network or on the serial ports, depending on ConnectionType, and takes the first
// register found. When none is found it returns normally with the properties unchanged. It does
// not connect.
void Impl::FindDevice()
{
    using namespace std::chrono_literals;
    if (ConnectionType.get() == kTypeTcp) {
        const auto found = oxdrv::DeviceDiscoverer::listenNetwork(5000ms, true);
        if (found.empty())
            return;
        IPAddress.set(found.front().host);
        ComputerName.set(found.front().host);
        TCPPort.set(found.front().port);
        updateConnectionURI();
        return;
    }
    const auto version = ProtocolType.get() == 1 ? oxdrv::ProtocolVersion::V2 : oxdrv::ProtocolVersion::V1;
    const auto found = oxdrv::DeviceDiscoverer::searchComPorts(version, 300ms);
    if (found.empty())
        return;
    const oxdrv::SerialDevice& port = found.front();
    const int index = baudIndex(port.baudRate);
    if (index >= 0)
        BaudRate.set(index);
    // Takes the number from the first digit on, so COM12 gives 12. A port name without digits
    // leaves ComNumber unchanged.
    const auto digit = port.port.find_first_of("0123456789");
    if (digit != std::string::npos)
        ComNumber.set(std::stoi(port.port.substr(digit)));
    ComPath.set(port.port);
    // Comes last because it reads the BaudRate and ComPath set just above.
    updateConnectionURI();
}

} // namespace kkt_driver
