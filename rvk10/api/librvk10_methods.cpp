// C entries that run one driver method each, in the device-operation frame.
#include "api/api_frame.h"
#include "fiscal_printer/fiscal_printer.h"
#include "librvk10.h"

using Rvk10::Api::ApiFrame;
using Rvk10::FiscalPrinter::FiscalPrinter;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;
namespace Utils = Rvk10::Utils;

namespace {

using DeviceMethod = void (FiscalPrinter::*)(const Utils::Properties &, Utils::Properties &, const Utils::Properties &);

enum class EntryKind { Device, Utility, NoLabel, NoLog };

int runMethod(void *handle, const char *entry, const char *method, DeviceMethod run, EntryKind kind)
{
    ApiFrame frame(handle, kind != EntryKind::NoLabel);
    const bool logged = kind != EntryKind::NoLog;
    return frame.guarded(-1, [&] {
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        if (logged) {
            driver.logInputProperties(method);
            ApiFrame::logCall(handle, entry, L"");
        }
        driver.beforeMethodExecute();
        try {
            if (kind != EntryKind::Utility && !driver.isOpened())
                throw Utils::Exception(LIBRVK_ERROR_CONNECTION_DISABLED, std::wstring());
            const std::shared_ptr<FiscalPrinter> device = driver.impl();
            ((*device).*run)(driver.inputProperties(), driver.outputProperties(), driver.userProperties());
        } catch (...) {
            driver.afterMethodExecute();
            if (logged)
                driver.logOutputProperties(method);
            throw;
        }
        driver.afterMethodExecute();
        if (logged)
            driver.logOutputProperties(method);
        return 0;
    });
}

// The external-device entries do nothing on a live handle.
int externalDevice(void *handle)
{
    try {
        ApiFrame frame(handle, true, ApiFrame::Beside);
        return frame.handle() ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

}

#define RVK10_ENTRY_device(entry, method) runMethod(handle, #entry, #method, &FiscalPrinter::method, EntryKind::Device)
#define RVK10_ENTRY_utility(entry, method) runMethod(handle, #entry, #method, &FiscalPrinter::method, EntryKind::Utility)
#define RVK10_ENTRY_nolabel(entry, method) runMethod(handle, #entry, #method, &FiscalPrinter::method, EntryKind::NoLabel)
#define RVK10_ENTRY_nolog(entry, method) runMethod(handle, #entry, #method, &FiscalPrinter::method, EntryKind::NoLog)
#define RVK10_ENTRY_external(entry, method) externalDevice(handle)
#define RVK10_DEFINE_own(entry, method, kind)
#define RVK10_DEFINE_device(entry, method, kind) RVK10_DEFINE_ENTRY(entry, method, kind)
#define RVK10_DEFINE_utility(entry, method, kind) RVK10_DEFINE_ENTRY(entry, method, kind)
#define RVK10_DEFINE_nolabel(entry, method, kind) RVK10_DEFINE_ENTRY(entry, method, kind)
#define RVK10_DEFINE_nolog(entry, method, kind) RVK10_DEFINE_ENTRY(entry, method, kind)
#define RVK10_DEFINE_external(entry, method, kind) RVK10_DEFINE_ENTRY(entry, method, kind)
#define RVK10_DEFINE_ENTRY(entry, method, kind)                                                                        \
    int entry(void *handle)                                                                                            \
    {                                                                                                                  \
        return RVK10_ENTRY_##kind(entry, method);                                                                      \
    }
#define RVK10_COMMAND(entry, method, kind, wrapper) RVK10_DEFINE_##kind(entry, method, kind)

extern "C" {
#include "rvk10_commands.h"
}
