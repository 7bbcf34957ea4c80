#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "transports/orbek50_timings.h"
#include "transports/transport_data_callback.h"
#include "transports/transport_data_listener.h"
#include "utils/routine.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::Utils::Threading {
class Mutex;
class Thread;
}

namespace Rvk10::FiscalPrinter {
class FiscalPrinter;
}

namespace Rvk10::FiscalPrinter::Orbek {

// The framing layer of the protocol 5.0 link, below every logical channel. It owns the port,
// packs, numbers, checksums and escapes frames, cuts the incoming byte stream into frames,
// tells data frames from acknowledgements and from the device's transport error reports,
// hands frames of channels nobody waits for to registered callbacks, and runs a poll thread
// ("P50POLL") that reads such unsolicited frames while no command exchange is in progress.
//
// Frame: 24h, then 40h, length (little-endian; the unescaped frame from the start byte through
// the checksum), frame id, 01h (incoming: the channel), the channel (incoming: ignored),
// flags (40h, or 44h asking for acknowledgements), payload, and the additive checksum of
// everything after the start byte. After the start byte every 24h and 26h is sent as 26h and
// the byte itself.
//
// Failures are TransportException codes: 0 nothing (complete) in time, 1 and 3-8 and 11 the
// device's transport error reports, 2 a received frame with a bad checksum, 9 a broken link,
// 10 a device report of unexpected numbering right after resetID(true).
//
// Every wait ends: a frame must be complete within the frame time plus one millisecond per
// byte of its length (a device that drips bytes cannot hold a reader), no read outlasts the
// deadline of the exchange under way (ExchangeDeadline), and interrupt() ends every wait of
// the link at once with LIBRVK_ERROR_CONNECTION_DISABLED (the device is closed from another
// thread). close() may come while the device is still being set up on the calling thread: the
// port is replaced and the poll thread started and stopped under the exchange lock, as close()
// does.
class Orbek50LowTransport : public OnTransportDataListener, public Utils::Threading::Routine {
public:
    static constexpr std::uint8_t START = 0x24;
    static constexpr std::uint8_t ESCAPE = 0x26;
    static constexpr std::uint8_t HEADER = 0x40;
    static constexpr int CHANNEL_TR_APP = 0xC2;
    static constexpr int CHANNEL_FISCAL = 0xC3;
    static constexpr int CHANNEL_TUNNEL = 0xC4;
    static constexpr int CHANNEL_SYSTEM = 0xC5;
    static constexpr int CHANNEL_PRINTER_EVENTS = 0xC7;
    static constexpr int CHANNEL_MINIPOS = 0xC9;
    static constexpr int CHANNEL_BOOT = 0xE0;
    static constexpr int CHANNEL_DEVICE_LOG = 0xF5;

    // owner: the device implementation whose marking table a device reboot empties (may be
    // null).
    explicit Orbek50LowTransport(FiscalPrinter *owner, const Orbek50Timings &timings = Orbek50Timings());
    ~Orbek50LowTransport() override;

    // The escaped frame, start byte included.
    static std::vector<std::uint8_t> pack(int id, int channel, std::uint8_t flags, const std::vector<std::uint8_t> &payload);
    // The additive checksum (0 for no bytes).
    static std::uint8_t crc(const std::uint8_t *data, int length);

    void setPort(Ports::AbstractPort *port);
    Ports::AbstractPort *port() const { return m_port.get(); }
    Ports::AbstractPort *releasePort();

    void open();
    bool isOpened() const;
    // Ends every wait of the link at once: a read, a pause or a reconnection under way fails
    // with LIBRVK_ERROR_CONNECTION_DISABLED, and so does every send and read until a port is
    // opened or set again.
    void interrupt();
    bool isInterrupted() const { return m_interrupted; }
    // Waits ms milliseconds, less when the exchange's deadline comes first; fails as a read
    // does once the link is interrupted.
    void pause(int ms);
    // The deadline of the exchange under way (a tick count; 0 none).
    std::uint64_t deadline() const { return m_deadline; }
    bool deadlinePassed() const;
    void activate();
    void deactivate(bool allowPolling);
    void close();
    void startThreadIfNeeded();

    // Sends one frame (id < 0: the next id of the sequence) and returns its id. With
    // maskPayload the frame's dump hides the payload (it carries a password).
    int send(int channel, const std::vector<std::uint8_t> &payload, int id, bool maskPayload = false);
    // Reads one frame: true for a data frame of one of `channels` (`channel` set) or an
    // acknowledgement (`isAck` set); false for a data frame of another channel, which went to
    // its callback. Throws TransportException.
    bool recv(const std::vector<int> &channels, std::vector<std::uint8_t> &payload, int timeoutMs, bool &isAck,
              int &frameId, int &channel, bool byQuery);
    bool recv(int channel, std::vector<std::uint8_t> &payload, int timeoutMs, bool &isAck, int &frameId, bool byQuery);

    // The exchange lock, held by a command exchange from its first to its last step.
    void lock();
    void unlock();

    // Registers the callback of a channel, or takes it away (null); once it is taken away no
    // call of it is under way.
    void setSystemCallback(int channel, ITransportDataCallback *callback);
    void onTransportDataReady(int channel, const std::vector<std::uint8_t> &data) override;
    virtual void updateMaxPacketSize(int size) { m_maxFrameSize = size; }
    int maxFrameSize() const { return m_maxFrameSize; }
    bool isRequestAckMode() const { return !m_integrityControl; }
    void resetID(bool arm);
    void needReinit()
    {
        m_reinitPending = true;
        ++m_linkEvents;
    }
    bool isDisconnected() const { return m_disconnected; }
    bool isActive() const { return m_active; }
    int sendId() const { return m_sendId; }
    // Closes and reopens the port up to `attempts` times, pauseMs apart; true once it opens.
    bool reconnect(int pauseMs, int attempts);
    // The device was found rebooted: the owner's table of marking codes is emptied.
    void onReboot();
    // What tells a plain exchange (one frame sent, its answer read) from one the link had to
    // mend: the frames sent so far, and the link's events so far (opened, closed, set, found
    // broken, renumbered, reconnected, the device restarted, a pause, raw bytes written).
    std::uint64_t framesSent() const { return m_framesSent; }
    std::uint64_t linkEvents() const { return m_linkEvents; }
    // How many turns the poll thread has taken (each looks at the port unless an exchange runs).
    std::uint64_t pollTurns() const { return m_pollTurns; }
    // Writes raw bytes to the port (code 9 when that fails).
    void write(const std::vector<std::uint8_t> &bytes);

    const Orbek50Timings &timings() const { return m_timings; }
    void thread_routine() override;

    // An exchange whose frames carry a secret (a password, a secret setting) both ways: while
    // it runs, the port dumps nothing and the frame dumps show the frame headers only. Set by
    // the channel that holds the exchange lock.
    class SecretExchange {
    public:
        SecretExchange(Orbek50LowTransport *low, bool secret);
        ~SecretExchange();
        SecretExchange(const SecretExchange &) = delete;
        SecretExchange &operator=(const SecretExchange &) = delete;

    private:
        Orbek50LowTransport *m_low;
        bool m_previous;
    };

    // The overall deadline of one exchange, set by the channel that holds the exchange lock:
    // no read of the framing layer outlasts it. Nested exchanges keep the earlier deadline.
    class ExchangeDeadline {
    public:
        ExchangeDeadline(Orbek50LowTransport *low, int durationMs);
        ~ExchangeDeadline();
        ExchangeDeadline(const ExchangeDeadline &) = delete;
        ExchangeDeadline &operator=(const ExchangeDeadline &) = delete;

    private:
        Orbek50LowTransport *m_low;
        std::uint64_t m_previous;
    };

private:
    int nextID();
    void expectedID(int receivedId);
    std::vector<std::uint8_t> read(int timeoutMs);
    // Appends `count` unescaped bytes of the frame (escapes taken literally) to `frame`;
    // code 0 when they are not there by `until` (a tick count).
    void readUnescaped(std::vector<std::uint8_t> &frame, std::size_t count, std::uint64_t until);
    // The earlier of `until` and the exchange's deadline.
    std::uint64_t bounded(std::uint64_t until) const;
    void throwIfInterrupted() const;
    void setPortTimeouts(int timeout);
    [[noreturn]] void deviceTransportError(int frameId, const std::vector<std::uint8_t> &payload);
    void deliver(int channel, const std::vector<std::uint8_t> &payload);
    void reinitCallbacks();

    FiscalPrinter *m_owner;
    Orbek50Timings m_timings;
    std::unique_ptr<Ports::AbstractPort> m_port;
    std::atomic<int> m_sendId{31};
    int m_expectedIncomingId = 31;
    std::mutex m_callbacksMutex;
    std::map<int, ITransportDataCallback *> m_callbacks;
    // Held while a callback runs (a frame handed over, the link's reinitialisation): a callback
    // taken away waits for its calls under way, so that its owner may destroy it at once.
    std::recursive_mutex m_callbackUse;
    std::unique_ptr<Utils::Threading::Mutex> m_queryMutex;
    std::unique_ptr<Utils::Threading::Mutex> m_sendMutex;
    std::unique_ptr<Utils::Threading::Thread> m_pollThread;
    std::atomic<bool> m_reinitPending{false};
    std::atomic<bool> m_integrityControl{true};
    std::atomic<bool> m_pollingAllowed{false};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_disconnected{false};
    std::atomic<bool> m_idResetPending{false};
    std::atomic<int> m_maxFrameSize{512};
    // Exchanges holding the lock: the poll thread does not wait on the port meanwhile.
    std::atomic<int> m_exchanges{0};
    std::mutex m_threadStartMutex;
    int m_portTimeout = -1;
    bool m_pendingEscape = false;
    // Written and read by the holder of the exchange lock only.
    std::uint64_t m_deadline = 0;
    std::atomic<bool> m_interrupted{false};
    // A secret exchange runs (SecretExchange).
    std::atomic<bool> m_secret{false};
    std::atomic<std::uint64_t> m_framesSent{0};
    std::atomic<std::uint64_t> m_linkEvents{0};
    std::atomic<std::uint64_t> m_pollTurns{0};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
};


}
