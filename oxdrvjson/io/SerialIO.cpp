/*
 * Drives a serial line through a Boost.Asio port. The constructor resolves the device path and
 * stores the line settings without touching the device; doOpen opens the port and applies them,
 * while doRead and pendingInput serve the incoming data. The settings live in the object, so a
 * baud rate changed while the port is closed is used by the next doOpen. Exceptions from the port
 * are caught and logged here: doOpen turns them into false, and pendingInput reports through its
 * error code instead.
 */
#include "io/SerialIO.h"

#include "log/Log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <ostream>
#include <stdexcept>

namespace oxtools {

// The switch has no default, so a compiler can warn about an enumerator left out; a value cast
// from some other integer ends at "Unknown".
const char* toString(SerialIO::StopBits value)
{
    switch (value) {
    case SerialIO::OneStop: return "OneStop";
    case SerialIO::TwoStop: return "TwoStop";
    case SerialIO::OneAndHalfStop: return "OneAndHalfStop";
    }
    return "Unknown";
}

const char* toString(SerialIO::Parity value)
{
    switch (value) {
    case SerialIO::NoParity: return "NoParity";
    case SerialIO::EvenParity: return "EvenParity";
    case SerialIO::OddParity: return "OddParity";
    case SerialIO::SpaceParity: return "SpaceParity";
    case SerialIO::MarkParity: return "MarkParity";
    }
    return "Unknown";
}

const char* toString(SerialIO::FlowControl value)
{
    switch (value) {
    case SerialIO::NoFlowControl: return "NoFlowControl";
    case SerialIO::HardwareControl: return "HardwareControl";
    case SerialIO::SoftwareControl: return "SoftwareControl";
    }
    return "Unknown";
}

// Without these overloads an unscoped enum would stream as its number: OneStop would print as 1.
std::ostream& operator<<(std::ostream& out, SerialIO::StopBits value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, SerialIO::Parity value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, SerialIO::FlowControl value) { return out << toString(value); }

std::vector<std::string> getComPorts()
{
    // Serial registers are named in the connection URI; no port scan here.
    return {};
}

SerialIO::SerialIO(const std::string& port, int baudrate, DataBits dataBits, StopBits stopBits, Parity parity,
                   FlowControl flowControl)
    : ASIOLayer(getLog(fmt::format("SerialIO_{}", static_cast<const void*>(this))), !(LOG_FLAGS() & LogNoMerge)),
      baudRate_(baudrate), dataBits_(dataBits), stopBits_(stopBits), parity_(parity), flowControl_(flowControl)
{
    // rfind(x, 0) == 0 is a prefix test. "/dev/ttyS0" and "./pty" are kept as they are, while a
    // bare "ttyACM0" becomes "/dev/ttyACM0".
    if (port.rfind("/", 0) == 0 || port.rfind("./", 0) == 0 || port.rfind("../", 0) == 0)
        path_ = port;
    else
        path_ = "/dev/" + port;
}

SerialIO::~SerialIO()
{
    // Closed here because the base destructor could no longer reach this class's doClose.
    close();
}

bool SerialIO::has_option(const std::string& name)
{
    return name == "baudrate";
}

int SerialIO::get_option(const std::string& name)
{
    // An unknown name gives 0, so has_option is what tells it from a real value.
    return name == "baudrate" ? baudRate_ : 0;
}

void SerialIO::set_option(const std::string& name, int value)
{
    logger_->info("set option {} = {}", name, value);
    if (name != "baudrate") {
        logger_->error("unknown option {}", name);
        return;
    }
    // Stored before the port is touched: on a closed port Asio throws, the error is logged, and
    // doOpen applies the stored rate later.
    baudRate_ = value;
    try {
        stream_.set_option(boost::asio::serial_port_base::baud_rate(static_cast<unsigned>(value)));
    } catch (const std::exception& e) {
        logger_->error("{}", e.what());
    }
}

bool SerialIO::doOpen()
{
    using base = boost::asio::serial_port_base;
    logger_->info("port: {}, baudrate: {}, stop bits: {}, parity {}, flow control: {}", path_, baudRate_,
                  toString(stopBits_), toString(parity_), toString(flowControl_));
    try {
        // The open comes first because the options are written to an open descriptor. Any step
        // that throws lands in the handler below.
        stream_.open(path_);
        stream_.set_option(base::baud_rate(static_cast<unsigned>(baudRate_)));
        stream_.set_option(base::parity(parity_ == EvenParity  ? base::parity::even
                                        : parity_ == OddParity ? base::parity::odd
                                                               : base::parity::none));
        stream_.set_option(base::stop_bits(stopBits_ == TwoStop          ? base::stop_bits::two
                                           : stopBits_ == OneAndHalfStop ? base::stop_bits::onepointfive
                                                                         : base::stop_bits::one));
        stream_.set_option(base::flow_control(flowControl_ == HardwareControl   ? base::flow_control::hardware
                                              : flowControl_ == SoftwareControl ? base::flow_control::software
                                                                                : base::flow_control::none));
        // Checked before the cast, which would turn a negative count into a huge one. A value of 9
        // throws, is logged, and the port is closed again.
        if (dataBits_ < 5 || dataBits_ > 8)
            throw std::out_of_range("invalid character_size value");
        stream_.set_option(base::character_size(static_cast<unsigned>(dataBits_)));
        // O_NONBLOCK is added to the flags read back, so the other status flags of the descriptor
        // survive.
        const int fd = stream_.native_handle();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return true;
    } catch (const std::exception& e) {
        logger_->error("{}", e.what());
        // What a failed open acquired is released here: the layer stays closed.
        boost::system::error_code ignored;
        stream_.close(ignored);
        return false;
    }
}

void SerialIO::doClose()
{
    try {
        // This close can throw, and an exception escaping during destruction would end the
        // process.
        stream_.close();
    } catch (const std::exception& e) {
        logger_->error("{}", e.what());
    }
}

long long SerialIO::doRead(char* data, std::size_t size)
{
    return directRead(data, size);
}

// A result of 0 means "nothing waiting" only while ec is clear; on failure it is also 0 and ec
// holds the reason.
std::size_t SerialIO::pendingInput(boost::system::error_code& ec)
{
    int count = 0;
    if (::ioctl(stream_.native_handle(), FIONREAD, &count) < 0) {
        ec = boost::system::error_code(errno, boost::system::system_category());
        return 0;
    }
    // The caller may pass a code still set by an earlier call.
    ec.clear();
    return static_cast<std::size_t>(count);
}

} // namespace oxtools
