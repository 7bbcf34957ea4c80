#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transports/transport_data_callback.h"
#include "utils/cmdbuf.h"
#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

class OnTransportDataListener;

// Collects the raster a protocol 5.0 device pushes on its printer channel (frames 00h n
// <n bytes>: one line; 01h: end of picture) into one monochrome picture and hands each
// finished picture to print(). The lines are kept last-received first, as a bitmap stores
// its rows bottom up. The thread only keeps the callback running between start() and stop().
class PrinterCallback : public Utils::Threading::Routine, public ITransportDataCallback {
public:
    static constexpr int CHANNEL = 199;
    static const char *const TAG;

    PrinterCallback(OnTransportDataListener *listener, const std::string &threadName);
    ~PrinterCallback() override;

    void thread_routine() override {}
    void cancel() override {}
    void onDataReceived(const std::vector<std::uint8_t> &data) override;
    // Drops a half-collected picture and restarts the thread.
    void onTransportReinit() override;
    // One picture: `width` dots, `height` lines, the raster of its lines bottom up. 0 on
    // success, else a driver error code.
    virtual int print(int width, int height, const Utils::CmdBuf &raster) = 0;

    void start();
    void stop();

private:
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    OnTransportDataListener *m_listener;
    std::mutex m_mutex;
    Utils::CmdBuf m_raster;
    int m_lineCount = 0;
};

}
