#pragma once

#include "devices/kkt/familysettingstree.h"
#include "devices/makers/orbek/rvk10handle.h"

class QBluetoothDeviceInfo;

namespace Kkt {

// The settings of the maker Orbek's registers, under the "type" option
// "orbek": the settings keys of the first driver library, to which the
// register's whole data object is handed, and "const_connection", which the
// driver reads itself. A Bluetooth scan fills the MAC address choices.
class OrbekSettingsTree : public FamilySettingsTree
{
public:
    OrbekSettingsTree();

    void build();
    bool validate() const { return true; }

    void startMacAddressScan();
    void stopMacAddressScan();
    void onDeviceDiscovered(const QBluetoothDeviceInfo& info);
    void onBluetoothScannerError();

private:
    Rvk10Handle m_driver;
};

} // namespace Kkt
