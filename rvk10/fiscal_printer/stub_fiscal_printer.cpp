#include "fiscal_printer/stub_fiscal_printer.h"

#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

namespace {

[[noreturn]] void refuseAsNotSupported()
{
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

}

StubFiscalPrinter::StubFiscalPrinter(void *handle, const Settings &settings) : BaseFiscalPrinter(handle, settings) {}

#define RVK10_DEVICE_METHOD(name, owner) RVK10_STUB_##owner(name)
#define RVK10_STUB_stub(name)                                                                                          \
    void StubFiscalPrinter::name(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)           \
    {                                                                                                                  \
        refuseAsNotSupported();                                                                                                \
    }
#define RVK10_STUB_stub_succeeds(name)                                                                                 \
    void StubFiscalPrinter::name(const Utils::Properties &, Utils::Properties &, const Utils::Properties &) {}
#define RVK10_STUB_base(name)
#define RVK10_STUB_device(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_STUB_stub_succeeds
#undef RVK10_STUB_stub
#undef RVK10_STUB_base
#undef RVK10_STUB_device
#undef RVK10_DEVICE_METHOD

}
