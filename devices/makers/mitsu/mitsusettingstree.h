#pragma once

#include "devices/kkt/familysettingstree.h"

namespace Kkt {

// The settings of Mitsu registers, under the "type" option "mitsu": the
// register's TCP/IP address and its time zone.
class MitsuSettingsTree : public FamilySettingsTree
{
public:
    MitsuSettingsTree();

    void build();
    bool validate() const { return true; }
};

} // namespace Kkt
