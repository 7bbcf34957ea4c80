#pragma once

#include "devices/kkt/familysettingstree.h"

#include <cstddef>

namespace Kkt {

// The settings of the maker Orbek's registers, under the "type" option
// "orbek": the settings keys of the first driver library, to which the
// register's whole data object is handed, and "const_connection", which the
// driver reads itself. The form offers the TCP/IP link; no Bluetooth link,
// which the library refuses on this platform. The tree is built with the
// settings form at the program's start; the driver library's version at its
// head is read when the form is first opened (showDriverVersion), which loads
// the library.
class OrbekSettingsTree : public FamilySettingsTree
{
public:
    OrbekSettingsTree();

    void build();
    bool validate() const { return true; }
    // Names the driver library's version in the tree's heading.
    void showDriverVersion();

private:
    // The heading's place in the tree's root menu.
    std::size_t m_versionTitle = 0;
};

} // namespace Kkt
