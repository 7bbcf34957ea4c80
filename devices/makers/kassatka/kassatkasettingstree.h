#pragma once

#include "devices/kkt/familysettingstree.h"

namespace Kkt {

// The settings of Kassatka registers (REST over HTTP), under the "type"
// option "kassatka": the register's address and, for a cloud register, the
// user id, device name, certificate and private key. No defaults.
class KassatkaSettingsTree : public FamilySettingsTree
{
public:
    KassatkaSettingsTree();

    void build();
    // Sets the error texts of every failing item; true when all are filled.
    bool validate() const;
};

} // namespace Kkt
