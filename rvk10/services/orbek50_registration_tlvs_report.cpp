#include "services/orbek50_registration_tlvs_report.h"

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "services/orbek50_fn_blocks.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50RegistrationTLVSReport::Orbek50RegistrationTLVSReport(IOrbek50Device *device, int registrationNumber)
    : RegistrationTLVSReport(registrationNumber), m_device(device)
{
}

void Orbek50RegistrationTLVSReport::readAll()
{
    const unsigned char request[] = {static_cast<unsigned char>(registrationNumber() & 0xFF), 0xFF, 0xFF};
    m_device->runFNCommand(0x44, Utils::CmdBuf(request, sizeof request), -1);
    const Utils::CmdBuf data = readFnBlocks(m_device, 0x47, LIMIT);
    if (data.size() > LIMIT)
        throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());
    records() = Utils::TLV::decode(data);
}

}
