#pragma once

#include <atomic>
#include <string>

#include "transports/serial_port.h"
#include "utils/cmdbuf.h"

namespace Rvk10::Ports {

// A bare number n names /dev/ttySn; any other name is the device path itself.
std::wstring convertFileName(const std::wstring &name);

// The serial line over the POSIX terminal interface (raw mode, no flow control). Reads return
// what came in time; only a line whose other end hung up reads as broken (-1).
class PosixSerialPort : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;

    int subtype() const override { return 4; }
    // Throws 3 when the device is busy, 4 for any other system error.
    void open() override;
    void close() override;
    bool isOpened() const override { return m_fd >= 0; }
    int write(const unsigned char *data, std::size_t size) override;
    int read(unsigned char *buffer, std::size_t size) override;
    void purge(bool all) override;
    bool isWithIntegrityControl() const override { return false; }
    void applyWaitTimeouts() override;
    bool waitReadable(int timeoutMs) override;

    // The line speed a baud rate gives (115200 for every rate the line does not take).
    static unsigned speedOf(int baudRate);

private:
    void checkErrno(int code);

    // Atomic, as the buffer's flag: the poll thread of a register link waits on the line
    // (waitReadable) without the lock under which another thread may close and open it again.
    std::atomic<int> m_fd{-1};
    Utils::CmdBuf m_rxBuffer;
    std::atomic<bool> m_hasBuffered{false};
};

}
