#pragma once

#include "fiscal_printer/settings.h"
#include "transports/orbek50_app_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50TrAppTransport;

// A channel of numbered commands with numbered answers (fiscal core, system services,
// mini-POS unit). A query packs the command (answer id, application flags, command bytes),
// sends it, waits for the acknowledgement and the answer, and recovers by itself from lost
// frames and answers, device overflow and busy reports, numbering disorder, a broken link and
// a rebooted device: by resending, by asking for a repeat of the last answer, by asking the
// transport application whether the command is still executing, and by reconnecting. What it
// cannot recover ends in NoAnswerException or a more specific exception; every wait and resend
// is bounded, so a device that never answers ends the query, never keeps it.
class Orbek50CommandTransport : public Orbek50AppTransport {
public:
    // The answer from its result code on (empty with QUERY_NO_ANSWER). A time-out below 1
    // means the default answer time.
    std::vector<unsigned char> query(const std::vector<unsigned char> &command, int timeoutMs, int flags) override;
    int lastError() const override { return m_lastErrorCode; }
    virtual void updateMaxPacketSize(int size) { m_maxPacketSize = size; }
    int maxPacketSize() const { return m_maxPacketSize; }
    int channelNumber() const { return m_channel; }
    // Whether the command must never be sent a second time.
    virtual bool isNoRepeat(const std::vector<unsigned char> &command) const = 0;
    // Reconnects (AutoReconnect on) or closes the link and throws ConnectionLostException.
    bool reconnect();
    // Builds the application packet with the next answer id (PacketOverflowException when it
    // is larger than the channel takes).
    std::vector<unsigned char> pack(const std::vector<unsigned char> &command, int flags, int &answerId);
    int packAndSend(const std::vector<unsigned char> &command, int flags, int &frameId);
    void send(int answerId, const std::vector<unsigned char> &packet, int frameId, int flags = 0);
    void nextID() { m_answerId = (m_answerId + 1) % 256; }

protected:
    Orbek50CommandTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp, const Settings &settings,
                            bool threadStatusSupported, int maxPacketSize, int channel, const wchar_t *name,
                            bool reconnectWhenIdleLost);

private:
    enum State {
        SEND,
        WAIT_ACK,
        WAIT_ANSWER,
        REQUEST_REPEAT,
        WAIT_REPEAT_ACK,
        WAIT_REPEAT_ANSWER,
        RESEND,
        DONE,
        FAIL,
        EVALUATE_STATUS,
        REQUEST_STATUS,
        WAIT_STATUS
    };

    // An answer with another id than answerId is passed over, unless a repeat was asked for
    // (then the register never ran the command: TransportException code 10).
    std::vector<unsigned char> recvPacket(int timeoutMs, int answerId, int statusRequestId, int frameId, int flags,
                                          bool repeatAsked, bool &isAck, int &channel);
    static int threadStatusOf(const std::vector<unsigned char> &packet);

    Orbek50TrAppTransport *m_trApp;
    Settings m_settings;
    bool m_threadStatusSupported;
    int m_maxPacketSize;
    int m_channel;
    std::wstring m_sendTitle;
    std::wstring m_recvTitle;
    bool m_reconnectWhenIdleLost;
    int m_answerId = 255;
    int m_lastErrorCode = 0;
    int m_repeatPendingId = -1;
};

}
