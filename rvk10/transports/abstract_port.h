#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "librvk10.h"

namespace Rvk10::Ports {

// A byte port to a register: a serial line, USB, TCP/IP or Bluetooth. `open()` throws
// Utils::Exception (2 for network ports, 3 or 4 for serial lines); `read` and `write` return
// -1 on failure and never throw.
//
// Reads share one time-out model: a read hands out what the port keeps buffered, then waits
// for more until the requested count is there, starting no new wait once `timeout()`
// milliseconds have passed since the call began; it returns the count placed (0 when nothing
// came in time). `interval()` is the serial line's inter-byte timer.
class AbstractPort {
public:
    explicit AbstractPort(librvk_port type) : m_type(type) {}
    virtual ~AbstractPort() = default;
    AbstractPort(const AbstractPort &) = delete;
    AbstractPort &operator=(const AbstractPort &) = delete;

    virtual librvk_port type() const { return m_type; }
    // 0 USB, 1 Bluetooth, 2 TCP, 4 POSIX serial line.
    virtual int subtype() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpened() const = 0;
    // Stores the three values, then hands them to the link.
    virtual void setWaitTimeouts(int timeout, int interval, int multiplier);
    virtual int write(const unsigned char *data, std::size_t size) = 0;
    virtual int read(unsigned char *buffer, std::size_t size) = 0;
    virtual void purge(bool all) = 0;
    virtual void setReturnIfNoData(bool value) { m_returnIfNoData = value; }
    // The link itself guarantees integrity and delivery (TCP), so the register need not
    // acknowledge frames.
    virtual bool isWithIntegrityControl() const = 0;
    virtual void setAutoReconnect(bool value) { m_autoReconnect = value; }
    virtual void applyWaitTimeouts() = 0;
    // Whether bytes are buffered or arrive within timeoutMs. It never consumes anything and
    // may be called from another thread than the reading one (the framing layer's poll thread
    // waits with it without holding the exchange). A port that cannot tell says true.
    virtual bool waitReadable(int timeoutMs) { return true; }

    int timeout() const { return m_timeout; }
    int interval() const { return m_interval; }
    int multiplier() const { return m_multiplier; }
    bool returnIfNoData() const { return m_returnIfNoData; }
    bool autoReconnect() const { return m_autoReconnect; }
    // Only store: the link sees them at the next applyWaitTimeouts().
    void setTimeout(int value) { m_timeout = value; }
    void setInterval(int value) { m_interval = value; }
    void setMultiplier(int value) { m_multiplier = value; }
    // While set, the port writes no byte dumps (a frame carrying a password is being written).
    void setQuiet(bool value) { m_quiet = value; }
    bool quiet() const { return m_quiet; }

protected:
    // The dump of what a read placed: at info level, or at debug level when nothing came.
    static void dumpRead(const std::string &tag, const unsigned char *buffer, std::size_t placed, std::size_t size);

private:
    librvk_port m_type;
    int m_timeout = 100;
    int m_interval = 0;
    int m_multiplier = 0;
    bool m_returnIfNoData = false;
    bool m_autoReconnect = true;
    std::atomic<bool> m_quiet{false};
};

// Quiets a port (when asked to) for the bytes of one exchange that carries a secret or personal
// data, and lets it speak again after them.
class QuietScope {
public:
    QuietScope(AbstractPort *port, bool quiet) : m_port(quiet ? port : nullptr)
    {
        if (m_port)
            m_port->setQuiet(true);
    }
    ~QuietScope()
    {
        if (m_port)
            m_port->setQuiet(false);
    }
    QuietScope(const QuietScope &) = delete;
    QuietScope &operator=(const QuietScope &) = delete;

private:
    AbstractPort *m_port;
};

}
