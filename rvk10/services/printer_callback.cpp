#include "services/printer_callback.h"

#include "utils/logger.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Orbek {

const char *const PrinterCallback::TAG = "Printer";

PrinterCallback::PrinterCallback(OnTransportDataListener *listener, const std::string &threadName)
    : m_thread(Utils::Threading::Thread::create(this, threadName)), m_listener(listener)
{
}

PrinterCallback::~PrinterCallback()
{
    stop();
}

void PrinterCallback::start()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raster.clear();
        m_lineCount = 0;
    }
    m_thread->start(100, -1);
}

void PrinterCallback::stop()
{
    m_thread->stop();
}

void PrinterCallback::onDataReceived(const std::vector<std::uint8_t> &data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (data.size() < 2)
        return;
    log_dmp_info(TAG, L"data", data.data(), static_cast<int>(data.size()), static_cast<int>(data.size()));
    if (data[0] == 0x00) {
        if (data[1] != data.size() - 2)
            return;
        m_raster.insert(0, data.data() + 2, data.size() - 2);
        ++m_lineCount;
    } else if (data[0] == 0x01 && m_lineCount > 0) {
        const int width = static_cast<int>(m_raster.size() / static_cast<std::size_t>(m_lineCount)) * 8;
        print(width, m_lineCount, m_raster);
        m_raster.clear();
        m_lineCount = 0;
    }
}

void PrinterCallback::onTransportReinit()
{
    stop();
    start();
}

}
