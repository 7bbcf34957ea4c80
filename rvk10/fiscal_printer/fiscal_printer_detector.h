#pragma once

#include <memory>

#include "fiscal_printer/settings.h"

namespace Rvk10::FiscalPrinter {

class FiscalPrinter;

// What a handle opens and closes: it owns the connection and the device implementation and
// builds the implementation that fits the device it finds.
class FiscalPrinterDetector {
public:
    FiscalPrinterDetector(void *handle, const Settings &settings) : m_settings(settings), m_handle(handle) {}
    virtual ~FiscalPrinterDetector() = default;

    // The device implementation, held: a detector may replace its device while another thread
    // still uses the one before (an open on one thread, a close or a query on another), and
    // the one before lives on until its last user lets go of it.
    virtual std::shared_ptr<FiscalPrinter> fiscalPrinter() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpened() = 0;
    // Marks the device's assistant cache disconnected once the device is closed. The close may
    // come from another thread while a call opens the device and replaces its object: a
    // detector that replaces it keeps it alive for this.
    virtual void disconnectAssistantCache();

    const Settings &settings() const { return m_settings; }
    void *handle() const { return m_handle; }

private:
    Settings m_settings;
    void *m_handle;
};

}
