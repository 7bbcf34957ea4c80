#include "fiscal_printer/stub_device.h"

#include "transports/abstract_port.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

StubDevice::StubDevice(void *handle, const Settings &settings) : StubFiscalPrinter(handle, settings) {}

void StubDevice::readModelFlags(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

void StubDevice::init(int, Ports::AbstractPort *port, const KKTParameter *, const unsigned char *)
{
    delete port;
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

}
