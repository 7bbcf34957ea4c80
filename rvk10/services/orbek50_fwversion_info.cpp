#include "services/orbek50_fwversion_info.h"

#include "services/orbek50_device.h"
#include "utils/encodings.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

FwVersion versionOf(const Utils::CmdBuf &field)
{
    return FwVersion::fromString(field.asString(Utils::Encodings::CP866));
}

}

FwVersion Orbek50FwVersionInfo::boot()
{
    updateFwVersion();
    return m_boot;
}

FwVersion Orbek50FwVersionInfo::etalon()
{
    updateFwVersion();
    return m_etalon;
}

FwVersion Orbek50FwVersionInfo::firmware()
{
    updateFwVersion();
    return m_firmware;
}

FwVersion Orbek50FwVersionInfo::templates()
{
    updateFwVersion();
    return m_templates;
}

bool Orbek50FwVersionInfo::isFirmwareDebug()
{
    updateFwVersion();
    return m_firmwareDebug;
}

void Orbek50FwVersionInfo::updateFwVersion()
{
    if (m_loaded || !m_device)
        return;
    const IOrbek50Device::Fields versions = m_device->queryFiscal('2', '2', {}, -1, false);
    if (versions.size() <= 5)
        return;
    m_etalon = versionOf(versions[2]);
    m_templates = versionOf(versions[3]);
    m_firmware = versionOf(versions[4]);
    m_boot = versionOf(versions[5]);
    try {
        const IOrbek50Device::Fields debug =
            m_device->queryFiscal('2', '4', {Utils::CmdBuf::fromString(std::string("1"))}, -1, false);
        if (debug.size() > 1)
            m_firmwareDebug = debug[1].size() == 1 && debug[1][0] == '1';
    } catch (const Utils::Exception &) {
        // The debug flag keeps its value.
    }
    m_loaded = true;
}

}
