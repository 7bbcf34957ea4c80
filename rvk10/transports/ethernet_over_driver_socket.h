#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transports/e2u_tlv.h"
#include "transports/tcp_worker.h"
#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

class EthernetOverDriver;

// One of the four connections a register opens through the network tunnel. Its thread
// ("SOCK%d") connects when the register asks (only to a host the tunnel allows), hands
// received bytes to the register only as far as the register has room, and reports a lost
// connection once the register has been given every byte that arrived before the loss.
class EthernetOverDriverSocket : public Utils::Threading::Routine, public TcpWorker::OnConnectionLostListener {
public:
    EthernetOverDriverSocket(int index, EthernetOverDriver *tunnel);
    ~EthernetOverDriverSocket() override;

    void reset();
    void start();
    void stop();
    bool isStarted() const;
    void connect(const std::wstring &host);
    void setWorkerPort(int port);
    void close();
    void write(const std::vector<std::uint8_t> &bytes);
    void useBuffering(bool on);
    // The register can take `size` bytes: the message to answer with at once (empty when
    // nothing is waiting).
    E2U_TLV setTxPacketSize(int size);
    void onConnectionLost(int index) override;
    void thread_routine() override;
    // What the connection holds back: a loss seen while the register still has data to take,
    // and the register's bytes kept while it buffers.
    bool lossWaiting();
    std::size_t heldBackBytes();

private:
    void send(std::uint8_t tag, const std::vector<std::uint8_t> &value);
    void clearLostPending();

    EthernetOverDriver *m_tunnel;
    int m_index;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    TcpWorker m_worker;
    std::wstring m_host;
    int m_port = 0;
    int m_requestedSize = 0;
    bool m_connectRequested = false;
    // A lost connection to report once its data is taken; guarded by m_connectionMutex.
    bool m_lostPending = false;
    bool m_buffering = false;
    std::vector<std::uint8_t> m_bufferedData;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_connectionMutex;
    std::recursive_mutex m_dataMutex;
};

}
