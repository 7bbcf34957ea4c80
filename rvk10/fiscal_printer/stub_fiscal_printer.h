#pragma once

#include "fiscal_printer/base_fiscal_printer.h"

namespace Rvk10::FiscalPrinter {

// The base of the device implementations that speak a register protocol: every driver method
// that a device does not implement is refused as not supported (error 11).
class StubFiscalPrinter : public BaseFiscalPrinter {
public:
    StubFiscalPrinter(void *handle, const Settings &settings);

#define RVK10_DEVICE_METHOD(name, owner) RVK10_STUB_##owner(name)
#define RVK10_STUB_stub(name)                                                                                          \
    void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
#define RVK10_STUB_stub_succeeds(name) RVK10_STUB_stub(name)
#define RVK10_STUB_base(name)
#define RVK10_STUB_device(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_STUB_stub
#undef RVK10_STUB_stub_succeeds
#undef RVK10_STUB_base
#undef RVK10_STUB_device
#undef RVK10_DEVICE_METHOD
};

}
