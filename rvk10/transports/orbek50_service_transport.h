#pragma once

#include "transports/orbek50_app_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The exchange shared by the lighter channels (transport application, boot loader, raw
// channels): send, then receive on the own channel for the query time; resend on the device's
// busy and overflow reports, start again on numbering disorder, and otherwise give up with
// NoAnswerException. They never ask for a repeat of an answer.
class Orbek50ServiceTransport : public Orbek50AppTransport {
public:
    std::vector<unsigned char> query(const std::vector<unsigned char> &command, int timeoutMs, int flags) override;
    int lastError() const override { return m_lastErrorCode; }
    int channelNumber() const { return m_channel; }

protected:
    enum Kind { TransportApplication, Boot, Raw };

    Orbek50ServiceTransport(Orbek50LowTransport *low, int channel, Kind kind, bool autoReconnect)
        : Orbek50AppTransport(low), m_channel(channel), m_kind(kind), m_autoReconnect(autoReconnect)
    {
    }

    // Sends the command (again) and returns its answer id (-1 on raw channels); frameId
    // receives the frame id.
    virtual int sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId) = 0;
    // The answer of a data frame of the own channel, or a TransportException / ProtocolException.
    virtual std::vector<unsigned char> takeAnswer(const std::vector<unsigned char> &payload, int answerId, int flags) = 0;
    // Result code and data of an answer of the transport application or boot channel.
    std::vector<unsigned char> resultOf(const std::vector<unsigned char> &payload, int flags);

    int m_lastErrorCode = 0;
    // Set for the transport application: the next packet takes the current answer id again.
    bool m_reuseNextId = false;

private:
    int m_channel;
    Kind m_kind;
    bool m_autoReconnect;
};

}
