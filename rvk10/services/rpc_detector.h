#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fiscal_printer/fiscal_printer_detector.h"
#include "utils/close_count.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter::Remote {

class RPCFiscalPrinter;

// The detector of a handle whose register is reached through a remote driver server (the
// setting RemoteServerAddr is not empty): it connects to the server's port 19524 and hands
// the connection to its RPCFiscalPrinter. close() may come from another thread during an open:
// it ends a connection being made, and the connection is handed over under its lock.
class RPCDetector : public FiscalPrinterDetector {
public:
    static FiscalPrinterDetector *create(void *handle, const Settings &settings);

    // The server of the setting RemoteServerAddr: "host" (port 19524) or "host:port".
    static void serverOf(const Settings &settings, std::wstring &host, int &port);

    RPCDetector(void *handle, const Settings &settings);
    ~RPCDetector() override;

    std::shared_ptr<FiscalPrinter> fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;

    RPCFiscalPrinter *device() const { return m_device.get(); }

private:
    // The connection being made until it is handed over to the device.
    std::unique_ptr<Ports::AbstractPort> m_port;
    // Guards the replacement and the hand-over of m_port against a close() from another thread.
    std::mutex m_portMutex;
    // close() calls so far (under m_portMutex): an open that a close came during fails, and
    // leaves the device closed.
    Utils::Threading::CloseCount m_closes;
    // Made with the detector and never replaced.
    std::shared_ptr<RPCFiscalPrinter> m_device;
};

}
