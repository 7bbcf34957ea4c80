/*
 * Declares the serial transport on top of the Asio layer: the public part carries the line
 * settings and the named options, and the protected overrides supply the steps specific to a
 * serial port.
 */
#pragma once
// A register on a serial line (a USB modem device, a COM port, a pty).

#include "io/AsioLayer.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace oxtools {

class SerialIO : public ASIOLayer<SerialStream> {
public:
    enum StopBits { OneStop = 1, TwoStop = 2, OneAndHalfStop = 3 };
    // The numbers are explicit and have a gap at 1, so they do not suit use as an array index.
    enum Parity { NoParity = 0, EvenParity = 2, OddParity = 3, SpaceParity = 4, MarkParity = 5 };
    enum FlowControl { NoFlowControl = 0, HardwareControl = 1, SoftwareControl = 2 };
    using DataBits = int;

    SerialIO(const std::string& port, int baudrate, DataBits dataBits, StopBits stopBits, Parity parity,
             FlowControl flowControl);
    ~SerialIO() override;

    bool has_option(const std::string& name) override;
    int get_option(const std::string& name) override;
    void set_option(const std::string& name, int value) override;

    // The resolved path, which differs from the constructor argument when a bare name was given.
    const std::string& devicePath() const { return path_; }
    // The rate last asked for; a port that refused it does not change this value.
    int baudRate() const { return baudRate_; }
    StopBits stopBits() const { return stopBits_; }
    Parity parity() const { return parity_; }

protected:
    bool doOpen() override;
    void doClose() override;
    long long doRead(char* data, std::size_t size) override;
    std::size_t pendingInput(boost::system::error_code& ec) override;
    // The descriptor is a terminal device, on which socket calls such as recv fail.
    bool isSocket() const override { return false; }

private:
    std::string path_;
    // Of the settings, this one can change after construction, through set_option.
    int baudRate_;
    DataBits dataBits_;
    StopBits stopBits_;
    Parity parity_;
    FlowControl flowControl_;
};

std::ostream& operator<<(std::ostream& out, SerialIO::StopBits value);
std::ostream& operator<<(std::ostream& out, SerialIO::Parity value);
std::ostream& operator<<(std::ostream& out, SerialIO::FlowControl value);
const char* toString(SerialIO::StopBits value);
const char* toString(SerialIO::Parity value);
const char* toString(SerialIO::FlowControl value);

// Serial ports found on this system for device discovery.
std::vector<std::string> getComPorts();

} // namespace oxtools
