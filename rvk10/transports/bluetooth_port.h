#pragma once

#include <string>

#include "transports/abstract_port.h"

namespace Rvk10::Ports {

// The settings of a Bluetooth link: the register's MAC address and whether the adapter is
// switched on before and off after use. No Bluetooth link exists on this platform.
class BluetoothPort : public AbstractPort {
public:
    static const char *const TAG;

    // No port on this platform (null).
    static BluetoothPort *create();

    BluetoothPort() : AbstractPort(LIBRVK_PORT_BLUETOOTH) {}

    int subtype() const override { return 1; }

    void setMAC(const std::wstring &mac) { m_mac = mac; }
    const std::wstring &mac() const { return m_mac; }
    void setAutoEnable(bool value) { m_autoEnable = value; }
    bool isAutoEnable() const { return m_autoEnable; }
    void setAutoDisable(bool value) { m_autoDisable = value; }
    bool isAutoDisable() const { return m_autoDisable; }

private:
    std::wstring m_mac;
    bool m_autoEnable = true;
    bool m_autoDisable = false;
};

}
