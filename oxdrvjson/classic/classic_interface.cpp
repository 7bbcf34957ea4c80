// The classic facade: one call log per member, ResultCode and
// ResultCodeDescription kept current after each method, and every failure of
// a method turned into its result code.
#include "classic/classic_interface.h"

#include "classic/ClassicImpl.h"
#include "classic/LogUtil.h"
#include "messages/Localizer.h"
#include "printerprotocol/ErrorCode.h"

#include <fmt/format.h>

#include <new>

namespace kkt_driver {

using Impl = classic_interface::Impl;

namespace {

constexpr auto kLevel = spdlog::level::trace;

// The text of code 0, fetched once per process in the language of that moment.
const char* successText()
{
    static const char* const text = oxdrv::Localizer::getErrorMessage(0, oxdrv::Localizer::currentLang());
    return text;
}

template <class T>
T logGet(Impl& impl, const oxdrv::Property<T>& property, const char* name)
{
    oxdrv::LogUtil<> log(impl.logger, name, false, kLevel);
    // Copied before the destructor of log writes the exit line, which shows this value. While the
    // notificator reports the property as not set by the user, get() yields the initial value.
    T value = property.get();
    log.setResult(value);
    return value;
}

// The interfaces whose methods this thread is inside, innermost first: a host's
// log callback runs within a method and may call the library again.
struct RunningCall {
    // Each link lives on the stack of the call() that made it, so it must be taken off the chain
    // before that call returns.
    const Impl* impl;
    const RunningCall* outer;
};
// One chain per thread: it detects re-entry on the same thread and does not see calls running on
// others.
thread_local const RunningCall* tl_running = nullptr;

bool runningOnThisThread(const Impl* impl)
{
    // The whole chain is searched, not just its head. If a callback inside a method of A calls B,
    // and a callback inside B calls A again, A is found at the second link.
    for (const RunningCall* c = tl_running; c; c = c->outer)
        if (c->impl == impl)
            return true;
    return false;
}

// A setter called from inside a method of the same interface (the host's log
// callback) would change the method's arguments while it uses them: like a
// method, it is refused and stores nothing. Reading stays allowed.
template <class T, class V>
void logSet(Impl& impl, oxdrv::Property<T>& property, const char* name, const V& value)
{
    if (runningOnThisThread(&impl))
        return;
    // Created after the check, so a refused setter leaves no log line. The value is logged before
    // it is stored, and assign() reports "touched" but not "changed".
    oxdrv::LogUtil<V> log(impl.logger, name, false, kLevel, value);
    property.assign(value);
}

} // namespace

classic_interface::classic_interface() : impl_(nullptr)
{
    // The memory is obtained before construction because its address, as text, is an argument of
    // the Impl constructor. Placement new does not release memory when the constructor throws, so
    // the handler does; formatting sits inside the try for the same reason.
    void* memory = ::operator new(sizeof(Impl));
    try {
        impl_ = new (memory) Impl(fmt::format("{}", memory), this);
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
}

classic_interface::~classic_interface()
{
    // impl_ is already null while Impl's destructor runs, so code that comes back through this
    // object then finds null and not a half-destroyed Impl.
    Impl* impl = impl_;
    impl_ = nullptr;
    delete impl;
}

template <class Operation>
int classic_interface::call(const char* name, Operation operation)
{
    // A method of this interface called from inside one of its own methods (the
    // host's log callback) would change the connection and the properties under
    // the running method: it is refused and touches nothing.
    if (runningOnThisThread(impl_))
        return oxdrv::errc::PortBusy;
    // Linked in only after the refusal check, which would otherwise find this very call and refuse
    // it.
    const RunningCall running{impl_, tl_running};
    tl_running = &running;
    // Restores the chain on every way out. It stands outside the try block, so the call still
    // counts as running while handleException works, and a callback from there is refused too.
    struct Leave {
        const RunningCall* outer;
        ~Leave() { tl_running = outer; }
    } leave{running.outer};
    // Cleared before the operation so that a true left by an earlier call does not carry over into
    // this one.
    impl_->errorDescriptionValid = false;
    try {
        // Must live inside the try: its destructor then runs during unwinding and can tell that an
        // exception is passing. Declared outside, it would be destroyed after the catch and log
        // "ok" for a failed call. The true keeps it from writing a "fail" line of its own.
        oxdrv::LogUtil<> log(impl_->logger, name, true, kLevel);
        operation(*impl_);
        // Reached only when the operation returns normally; a failing one leaves both result
        // properties to handleException.
        impl_->ResultCode.set(0);
        impl_->ResultCodeDescription.set(successText());
        return impl_->ResultCode.get();
    } catch (const oxdrv::BadCommandResultException& e) {
        // Handlers are tried in order, so the specific type has to stand before std::exception to
        // reach its own overload. The last handler takes whatever is left, so an exception from
        // the operation becomes a return value.
        return impl_->handleException(e, name);
    } catch (const std::exception& e) {
        return impl_->handleException(e, name);
    } catch (...) {
        return impl_->handleException(name);
    }
}

// The first argument is the public name and also the name in the log; the second is the Impl
// member that runs. They may differ: FNOpenSession runs OpenSession, and PrintBarcodeGraph runs
// notImplemented.
#define OXDRV_CLASSIC_METHOD(method, operation)                                                                          \
    int classic_interface::method()                                                                                      \
    {                                                                                                                    \
        return call(#method, [](Impl& impl) { impl.operation(); });                                                      \
    }

OXDRV_CLASSIC_METHOD(CancelCheck, CancelCheck)
OXDRV_CLASSIC_METHOD(CashIncome, CashIncome)
OXDRV_CLASSIC_METHOD(CashOutcome, CashOutcome)
OXDRV_CLASSIC_METHOD(CheckSubTotal, CheckSubTotal)
OXDRV_CLASSIC_METHOD(Connect, Connect)
OXDRV_CLASSIC_METHOD(ContinuePrint, ContinuePrint)
OXDRV_CLASSIC_METHOD(Disconnect, Disconnect)
OXDRV_CLASSIC_METHOD(FeedDocument, FeedDocument)
OXDRV_CLASSIC_METHOD(GetCashReg, GetCashReg)
OXDRV_CLASSIC_METHOD(GetDeviceMetrics, GetDeviceMetrics)
OXDRV_CLASSIC_METHOD(GetECRStatus, GetECRStatus)
OXDRV_CLASSIC_METHOD(OpenCheck, OpenCheck)
OXDRV_CLASSIC_METHOD(OpenCheckNDS20, OpenCheckNDS20)
OXDRV_CLASSIC_METHOD(PrintBarCode, PrintBarCode)
OXDRV_CLASSIC_METHOD(PrintReportWithoutCleaning, PrintReportWithoutCleaning)
OXDRV_CLASSIC_METHOD(ReadTable, ReadTable)
OXDRV_CLASSIC_METHOD(WriteTable, WriteTable)
OXDRV_CLASSIC_METHOD(PrintStringWithFont, PrintStringWithFont)
OXDRV_CLASSIC_METHOD(GetFontMetrics, GetFontMetrics)
OXDRV_CLASSIC_METHOD(WaitForPrinting, WaitForPrinting)
OXDRV_CLASSIC_METHOD(FindDevice, FindDevice)
OXDRV_CLASSIC_METHOD(FinishDocument, FinishDocument)
OXDRV_CLASSIC_METHOD(PrintBarcodeGraph, notImplemented)
OXDRV_CLASSIC_METHOD(ReadModelParamValue, ReadModelParamValue)
OXDRV_CLASSIC_METHOD(LoadAndPrint2DBarcode, LoadAndPrint2DBarcode)
OXDRV_CLASSIC_METHOD(LoadGraphics512, LoadGraphics512)
OXDRV_CLASSIC_METHOD(PrintGraphics512, PrintGraphics512)
OXDRV_CLASSIC_METHOD(FNGetExpirationTime, FNGetExpirationTime)
OXDRV_CLASSIC_METHOD(FNGetStatus, FNGetStatus)
OXDRV_CLASSIC_METHOD(FNGetVersion, FNGetVersion)
OXDRV_CLASSIC_METHOD(FNOpenSession, OpenSession)
OXDRV_CLASSIC_METHOD(FNBeginCloseSession, FNBeginCloseSession)
OXDRV_CLASSIC_METHOD(FNBeginOpenSession, FNBeginOpenSession)
OXDRV_CLASSIC_METHOD(FNCloseSession, FNCloseSession)
OXDRV_CLASSIC_METHOD(FNGetCurrentSessionParams, FNGetCurrentSessionParams)
OXDRV_CLASSIC_METHOD(FNGetFiscalizationResult, FNGetFiscalizationResult)
OXDRV_CLASSIC_METHOD(FNCloseCheckEx, FNCloseCheckEx)
OXDRV_CLASSIC_METHOD(FNSendTag, FNSendTag)
OXDRV_CLASSIC_METHOD(FNOperation, FNOperation)
OXDRV_CLASSIC_METHOD(FNAddTag, FNAddTag)
OXDRV_CLASSIC_METHOD(FNBeginSTLVTag, FNBeginSTLVTag)
OXDRV_CLASSIC_METHOD(FNSendSTLVTag, FNSendSTLVTag)
OXDRV_CLASSIC_METHOD(FNSendSTLVTagOperation, FNSendSTLVTagOperation)
OXDRV_CLASSIC_METHOD(FNSendTagOperation, FNSendTagOperation)
OXDRV_CLASSIC_METHOD(FNCheckItemBarcode2, FNCheckItemBarcode2)
OXDRV_CLASSIC_METHOD(FNRequestRegistrationTLV, FNRequestRegistrationTLV)
OXDRV_CLASSIC_METHOD(FNOpenCheckCorrection, FNOpenCheckCorrection)
OXDRV_CLASSIC_METHOD(FNOpenCheckCorrectionNDS20, FNOpenCheckCorrectionNDS20)
OXDRV_CLASSIC_METHOD(FNSendItemBarcode, FNSendItemBarcode)
OXDRV_CLASSIC_METHOD(FNAcceptMarkingCode, FNAcceptMarkingCode)
OXDRV_CLASSIC_METHOD(FNAcceptMakringCode, FNAcceptMakringCode)
OXDRV_CLASSIC_METHOD(FNDeclineMarkingCode, FNDeclineMarkingCode)
OXDRV_CLASSIC_METHOD(FNGetImplementation, FNGetImplementation)

#undef OXDRV_CLASSIC_METHOD

#include "classic/ClassicAccessors.inc"

void classic_interface::Set_BarCode(const std::string& value)
{
    // This setter and the next two hand the value to an Impl method instead of assigning a
    // property, so they repeat the guard and log line of logSet. The guard comes first: a refused
    // call neither logs nor stores.
    if (runningOnThisThread(impl_))
        return;
    oxdrv::LogUtil<std::string> log(impl_->logger, "Set_BarCode", false, kLevel, value);
    impl_->Set_BarCode(value);
}

void classic_interface::Set_LineDataHex(const std::string& value)
{
    if (runningOnThisThread(impl_))
        return;
    oxdrv::LogUtil<std::string> log(impl_->logger, "Set_LineDataHex", false, kLevel, value);
    impl_->Set_LineDataHex(value);
}

void classic_interface::Set_ConnectionURI(const std::string& value)
{
    if (runningOnThisThread(impl_))
        return;
    oxdrv::LogUtil<std::string> log(impl_->logger, "Set_ConnectionURI", false, kLevel, value);
    impl_->Set_ConnectionURI(value);
}

void classic_interface::Set_Password(std::uint32_t value)
{
    if (runningOnThisThread(impl_))
        return;
    // No value is passed to the log, unlike in the other setters, so the entry line reads
    // "Set_Password()" and the password stays out of it.
    oxdrv::LogUtil<> log(impl_->logger, "Set_Password", false, kLevel);
    impl_->Password.assign(value);
    oxdrv::HaldenFiscalPrinter& device = *impl_->device;
    // The device gets the password only when it differs from the one it holds, but
    // updatePassword() runs after every accepted call, even with an unchanged value. The device
    // object must already exist here.
    if (device.operatorPassword() != value)
        device.setOperatorPassword(value);
    device.updatePassword();
}

} // namespace kkt_driver
