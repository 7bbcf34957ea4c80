#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transports/transport_data_callback.h"
#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

class OnTransportDataListener;

// Reads the register's own diagnostic log (device channel F5h): switches the stream on and
// writes every chunk that arrives into the device-debug log ("DeviceDebug"), titled with the
// register's serial number, on a thread of its own ("P50LOG", every 100 ms).
class Orbek50Logger : public Utils::Threading::Routine, public ITransportDataCallback {
public:
    static const char *const TAG_DEBUG_INFO;
    static constexpr int CHANNEL = 0xF5;

    Orbek50Logger(OnTransportDataListener *listener, const std::wstring &name);
    ~Orbek50Logger() override;

    // Starts the thread and sends the switch-on message 01h on channel F5h.
    void start();
    void stop();
    bool isStarted() const;

    void onDataReceived(const std::vector<std::uint8_t> &chunk) override;
    void onTransportReinit() override;
    void thread_routine() override;

private:
    void stopThread();

    bool m_stopped = false;
    OnTransportDataListener *m_listener;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    std::mutex m_mutex;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::wstring m_name;
};

}
