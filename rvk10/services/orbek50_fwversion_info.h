#pragma once

#include "services/fw_version.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The versions of a protocol 5.0 device's software units (boot loader, reference firmware,
// firmware, templates) and whether its firmware is a debug build: asked once, on the first
// getter, and kept for the device object's life.
class Orbek50FwVersionInfo {
public:
    explicit Orbek50FwVersionInfo(IOrbek50Device *device) : m_device(device) {}
    virtual ~Orbek50FwVersionInfo() = default;

    FwVersion boot();
    FwVersion etalon();
    FwVersion firmware();
    FwVersion templates();
    bool isFirmwareDebug();

    // Asks the device unless the versions are loaded (or there is no device). The versions
    // request's errors reach the caller and leave the versions unloaded; an answer of five
    // fields or fewer stores nothing and is asked again next time.
    void updateFwVersion();

private:
    IOrbek50Device *m_device;
    bool m_loaded = false;
    FwVersion m_boot, m_etalon, m_firmware, m_templates;
    bool m_firmwareDebug = false;
};

}
