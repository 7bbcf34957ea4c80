#pragma once

#include <string>

#include "fiscal_printer/fiscal_printer.h"
#include "utils/cmdbuf.h"
#include "utils/number.h"

namespace Rvk10::Utils {
class Property;
}

namespace Rvk10::FiscalPrinter {

class FiscalPrinterHandle;

// The driver methods that work the same on every device: JSON tasks, TLV and nomenclature
// forming, the tax and tag utilities, settings mapping, container versions, driver scripts,
// the reflection call and the certification flag.
class BaseFiscalPrinter : public FiscalPrinter {
public:
    BaseFiscalPrinter(void *handle, const Settings &settings);

#define RVK10_DEVICE_METHOD(name, owner) RVK10_BASE_##owner(name)
#define RVK10_BASE_base(name)                                                                                          \
    void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
#define RVK10_BASE_stub(name)
#define RVK10_BASE_stub_succeeds(name)
#define RVK10_BASE_device(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_BASE_base
#undef RVK10_BASE_stub
#undef RVK10_BASE_stub_succeeds
#undef RVK10_BASE_device
#undef RVK10_DEVICE_METHOD

    bool isCertification() override;

    static Utils::Number calculateTaxSum(librvk_tax_type type, const Utils::Number &sum);
    static Utils::CmdBuf driverVersionToBuffer();
    static bool findSettingValuePredicate(Utils::Property *parameter);
    static std::wstring numberToVersionP5(unsigned int version);

protected:
    FiscalPrinterHandle *handle() const { return m_handle; }
    // The last input parameter with the id; NoRequiredParamException when there is none.
    static const Utils::Property &requiredInput(const Utils::Properties &input, int id);
    // The last input parameter with the id, or null.
    static const Utils::Property *optionalInput(const Utils::Properties &input, int id);

private:
    FiscalPrinterHandle *m_handle;
};

}
