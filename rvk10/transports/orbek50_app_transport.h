#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fiscal_printer/transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50LowTransport;

// A logical channel of the protocol 5.0 link on the framing layer. Every query holds the
// framing layer's exchange lock from its first to its last step.
class Orbek50AppTransport : public Transport {
public:
    // An answer whose result code is not success is returned instead of raising
    // ProtocolException.
    static constexpr int QUERY_ACCEPT_ANY_RESULT = 0x01;
    // No answer is wanted: the query returns right after the frame is written.
    static constexpr int QUERY_NO_ANSWER = 0x02;
    // A repeat request: the device sends its last answer again.
    static constexpr int QUERY_REPEAT_REQUEST = 0x10;
    // Command channels: after a successful exchange the frame numbering restarts with
    // resetID(true) (the commands that restart the device).
    static constexpr int QUERY_RESET_IDS = 0x100;
    // The command's argument bytes are a secret (a password): logged as "***".
    static constexpr int QUERY_SECRET = 0x200;
    // A query the register answers at once (a status query, polled): reports that it is
    // still executing, and every recovery, get the query's own answer time at most, not the
    // grace of a command that may run long.
    static constexpr int QUERY_SHORT = 0x400;

    // The application flags byte: 40h, plus 01h for no answer, plus 02h for a repeat request.
    static std::uint8_t applicationFlags(int queryFlags);

    explicit Orbek50AppTransport(Orbek50LowTransport *low) : m_low(low) {}

    void reset() override {}
    virtual void transportLock();
    virtual void transportUnlock();
    Orbek50LowTransport *low() const { return m_low; }

protected:
    // Runs one exchange: a NoAnswerException or TransportException that leaves it marks the
    // framing layer for re-initialisation and ends the query with NoAnswerException; other
    // failures pass unchanged.
    std::vector<unsigned char> guarded(const std::function<std::vector<unsigned char>()> &exchange);
    // Dumps a packet sent or received at info level (masking what follows `visible` bytes
    // when the query carries a secret).
    void dumpPacket(const wchar_t *format, int id, const std::vector<std::uint8_t> &packet, int flags,
                    std::size_t visible) const;

    Orbek50LowTransport *m_low;
};

// Holds a channel's exchange lock for the length of a scope.
class Orbek50TransportLocker {
public:
    explicit Orbek50TransportLocker(Orbek50AppTransport *transport) : m_transport(transport)
    {
        m_transport->transportLock();
    }
    ~Orbek50TransportLocker() { m_transport->transportUnlock(); }
    Orbek50TransportLocker(const Orbek50TransportLocker &) = delete;
    Orbek50TransportLocker &operator=(const Orbek50TransportLocker &) = delete;

private:
    Orbek50AppTransport *m_transport;
};

}
