#pragma once

#include "fiscal_printer/settings.h"

namespace Rvk10::FiscalPrinter {

class FiscalPrinter;

// What a handle opens and closes: it owns the connection and the device implementation and
// builds the implementation that fits the device it finds.
class FiscalPrinterDetector {
public:
    FiscalPrinterDetector(void *handle, const Settings &settings) : m_settings(settings), m_handle(handle) {}
    virtual ~FiscalPrinterDetector() = default;

    virtual FiscalPrinter *fiscalPrinter() = 0;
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
