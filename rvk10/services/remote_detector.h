#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "fiscal_printer/fiscal_printer_detector.h"
#include "utils/close_count.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter::Remote {

class RemoteFiscalPrinter;

// The detector of model 99999: a TCP connection to the register's own driver service
// (settings IPAddress and IPPort), handed to its RemoteFiscalPrinter. close() may come from
// another thread at any moment of an open: the open then fails and the device stays closed.
class RemoteDetector : public FiscalPrinterDetector {
public:
    static FiscalPrinterDetector *create(void *handle, const Settings &settings);

    RemoteDetector(void *handle, const Settings &settings);
    ~RemoteDetector() override;

    std::shared_ptr<FiscalPrinter> fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;

    RemoteFiscalPrinter *device() const { return m_printer.get(); }

private:
    // The connection being made until open() hands it over to the device; close() from
    // another thread closes it under m_pendingMutex, and open() hands it over under the same lock.
    std::unique_ptr<Ports::AbstractPort> m_pendingPort;
    std::mutex m_pendingMutex;
    // close() calls so far (under m_pendingMutex): an open that a close came during fails, and
    // leaves the device closed.
    Utils::Threading::CloseCount m_closes;
    // Made with the detector and never replaced.
    std::shared_ptr<RemoteFiscalPrinter> m_printer;
};

}
