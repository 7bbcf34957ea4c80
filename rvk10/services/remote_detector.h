#pragma once

#include <memory>

#include "fiscal_printer/fiscal_printer_detector.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter::Remote {

class RemoteFiscalPrinter;

// The detector of model 99999: a TCP connection to the register's own driver service
// (settings IPAddress and IPPort), handed to its RemoteFiscalPrinter.
class RemoteDetector : public FiscalPrinterDetector {
public:
    static FiscalPrinterDetector *create(void *handle, const Settings &settings);

    RemoteDetector(void *handle, const Settings &settings);
    ~RemoteDetector() override;

    FiscalPrinter *fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;

    RemoteFiscalPrinter *device() const { return m_printer.get(); }

private:
    std::unique_ptr<Ports::AbstractPort> m_pendingPort;
    std::unique_ptr<RemoteFiscalPrinter> m_printer;
};

}
