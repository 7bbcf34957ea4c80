#pragma once

#include <memory>

#include "fiscal_printer/fiscal_printer_detector.h"

namespace Rvk10::FiscalPrinter {

class StubDevice;

// The detector that stands in until the protocol and remote layers are present. A local
// one opens its stub device without touching any port or address; a remote one (a remote
// driver server or a register inside a host terminal) refuses to open as not supported.
class StubDetector : public FiscalPrinterDetector {
public:
    enum Kind { Local, Remote };

    StubDetector(void *handle, const Settings &settings, Kind kind);
    ~StubDetector() override;

    std::shared_ptr<FiscalPrinter> fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
    std::shared_ptr<StubDevice> m_device;
};

}
