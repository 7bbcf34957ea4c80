#include "fiscal_printer/driver_policy.h"

#include <sys/stat.h>

#include "utils/encodings.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

DriverPolicy::DriverPolicy()
    : m_certification(hasFile(L"cert", Utils::OSUtils::homeDirectory(), true)), m_serviceStarted(true)
{
}

bool DriverPolicy::hasFile(const std::wstring &name, const filesystem::path &directory, bool ignoreExtension)
{
    const std::string wanted = Utils::Encodings::to_char(name, Utils::Encodings::UTF8);
    if (!ignoreExtension) {
        struct stat status {};
        return ::stat((directory / filesystem::path(wanted)).str().c_str(), &status) == 0;
    }
    for (const filesystem::path &entry : Utils::OSUtils::listFiles(directory, L"*")) {
        std::string component = entry.filename(true);
        Utils::StringUtils::replace(component, "." + entry.extension(), "");
        if (component == wanted)
            return true;
    }
    return false;
}

}
