#pragma once

#include <memory>
#include <string>

#include "fiscal_printer/fiscal_printer_detector.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter::Remote {

class RPCFiscalPrinter;

// The detector of a handle whose register is reached through a remote driver server (the
// setting RemoteServerAddr is not empty): it connects to the server's port 19524 and hands
// the connection to its RPCFiscalPrinter.
class RPCDetector : public FiscalPrinterDetector {
public:
    static FiscalPrinterDetector *create(void *handle, const Settings &settings);

    // The server of the setting RemoteServerAddr: "host" (port 19524) or "host:port".
    static void serverOf(const Settings &settings, std::wstring &host, int &port);

    RPCDetector(void *handle, const Settings &settings);
    ~RPCDetector() override;

    FiscalPrinter *fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;

    RPCFiscalPrinter *device() const { return m_device.get(); }

private:
    std::unique_ptr<Ports::AbstractPort> m_port;
    std::unique_ptr<RPCFiscalPrinter> m_device;
};

}
