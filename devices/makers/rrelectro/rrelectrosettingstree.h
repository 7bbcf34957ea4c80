#pragma once

#include "devices/kkt/familysettingstree.h"

namespace Kkt {

// The settings of RR-Electro registers, under the "type" option
// "rr_electro": a serial line ("ComFile", "BaudRate") or TCP/IP
// ("IPAddress", "IPPort"). The "Port" options store "COM" and "TCP/IP", so
// that a stored register reselects its interface.
class RRElectroSettingsTree : public FamilySettingsTree
{
public:
    RRElectroSettingsTree();

    void build();
    bool validate() const;
};

} // namespace Kkt
