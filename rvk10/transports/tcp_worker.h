#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/routine.h"

namespace Rvk10::Ports {
class TcpPort;
}

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

// The TCP connection of one tunnel socket: it reads on a thread of its own ("EOTTCP%d") and
// keeps what arrives until the socket takes it.
class TcpWorker : public Utils::Threading::Routine {
public:
    class OnConnectionLostListener {
    public:
        virtual ~OnConnectionLostListener() = default;
        virtual void onConnectionLost(int index) = 0;
    };

    TcpWorker(int index, OnConnectionLostListener *listener);
    ~TcpWorker() override;

    // Connects (throws Utils::Exception when it cannot) and starts reading.
    void open(const std::wstring &host, int port);
    void close();
    std::vector<std::uint8_t> read(std::size_t n);
    // The count given (also after a failed write, which reports the loss), or -1 when not
    // connected.
    int write(const std::vector<std::uint8_t> &bytes);
    bool hasData();
    bool isOpened() const { return m_opened; }
    void clearBuffer();
    void thread_routine() override;

private:
    int m_index;
    std::unique_ptr<Ports::TcpPort> m_port;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    std::mutex m_mutex;
    OnConnectionLostListener *m_listener;
    std::vector<std::uint8_t> m_rxBuffer;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closeRequested{false};
};

}
