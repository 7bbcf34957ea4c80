#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transports/e2u_tlv.h"
#include "transports/transport_data_callback.h"
#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter {
class Settings;
}

namespace Rvk10::FiscalPrinter::Orbek {

class EthernetOverDriverSocket;
class OnTransportDataListener;

// The network tunnel: a register without a network of its own sends its traffic (to the
// fiscal data operator, the marking and key servers) as tunnel messages on device channel C4h,
// and the driver carries it over up to four TCP connections on the register's behalf. Only
// the servers that the settings allow are reached; a register naming any other host is
// refused and logged. A malformed message closes that one connection with a log line; the
// tunnel thread ("EOT") goes on.
class EthernetOverDriver : public Utils::Threading::Routine, public ITransportDataCallback {
public:
    static const char *const TAG;
    static const char *const TAG_DEBUG_INFO;
    static constexpr int CHANNEL = 0xC4;
    static constexpr int VERSION = 3;
    static constexpr int SOCKETS = 4;

    // A server the register may reach: host name or address (compared without regard to case)
    // and port (-1: any).
    struct AllowedHost {
        std::wstring host;
        int port = -1;
    };
    // The fiscal data operator and the marking service of the settings.
    static std::vector<AllowedHost> allowedHostsOf(const Settings &settings);
    // "host" or "host:port"; nothing for an empty text.
    static std::vector<AllowedHost> parseAllowedHost(const std::wstring &text);

    EthernetOverDriver(OnTransportDataListener *listener, int model, std::vector<AllowedHost> allowedHosts);
    ~EthernetOverDriver() override;

    void start();
    void stop();
    void reset();
    bool isStarted() const;
    bool needCheckVersion() const { return m_checkVersion; }
    // Queues a message for the next poll.
    void appendTlv(const E2U_TLV &message);
    // Sends a message to the register at once.
    void send(const E2U_TLV &message);
    bool isAllowed(const std::wstring &host, int port) const;
    int idleLimit() const { return m_idleLimit; }
    // Connection `socket` (0-3): a loss it has seen and not yet reported, since the register still
    // has data to take; the register's bytes it keeps while buffering.
    bool lossWaiting(int socket) const;
    std::size_t heldBackBytes(int socket) const;

    void onDataReceived(const std::vector<std::uint8_t> &bytes) override;
    void onTransportReinit() override;
    void thread_routine() override;

private:
    bool recv(E2U_TLV &message);
    void process(const E2U_TLV &message);
    void logOutgoing(const E2U_TLV &message) const;
    void logIncoming(const E2U_TLV &message) const;
    void logExchange(const std::vector<std::uint8_t> &value) const;
    // A message that cannot be carried out: logged, and its connection (when it names one)
    // closed.
    void refuse(const E2U_TLV &message, const wchar_t *reason);
    void pause(int milliseconds);

    OnTransportDataListener *m_listener;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    std::array<std::unique_ptr<EthernetOverDriverSocket>, SOCKETS> m_sockets;
    std::vector<AllowedHost> m_allowedHosts;
    std::atomic<bool> m_stopped{true};
    std::atomic<bool> m_checkVersion{true};
    std::atomic<int> m_pollPause{100};
    std::atomic<int> m_idleCounter{0};
    int m_idleLimit;
    std::vector<std::uint8_t> m_inBuffer;
    std::deque<E2U_TLV> m_outQueue;
    std::mutex m_inputMutex;
    std::recursive_mutex m_sendMutex;
    std::mutex m_queueMutex;
    std::mutex m_pauseMutex;
    std::condition_variable m_wake;
};

}
