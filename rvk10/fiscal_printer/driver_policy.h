#pragma once

#include <string>

#include "fiscal_printer/path.h"

namespace Rvk10::FiscalPrinter {

// The certification flag (a file "cert" with an extension in the driver's folder) and the
// service-started flag.
class DriverPolicy {
public:
    DriverPolicy();
    virtual ~DriverPolicy() = default;

    bool isSertification() const { return m_certification; }
    bool isServiceStarted() const { return m_serviceStarted; }

    // Whether the folder holds a file of that name (with ignoreExtension: whose name without
    // its extension is the name, case-sensitive).
    static bool hasFile(const std::wstring &name, const filesystem::path &directory, bool ignoreExtension);

private:
    bool m_certification;
    bool m_serviceStarted;
};

}
