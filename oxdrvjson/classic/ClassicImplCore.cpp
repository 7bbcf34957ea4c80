// The implementation object's life, its property observer, and the result
// convention: the check of every register answer and the three failure
// handlers of the facade.
#include "classic/ClassicImpl.h"

#include "classic/ClassicLog.h"
#include "classic/TypeInRange.h"
#include "log/Log.h"
#include "messages/Localizer.h"

#include <fmt/format.h>

#include <exception>

namespace kkt_driver {

using Impl = classic_interface::Impl;

Impl::classic_notificator::classic_notificator(Impl* impl) : impl_(impl)
{
    touchedNames_.max_load_factor(1.0f);
}

void Impl::classic_notificator::changed(std::string_view name)
{
    if (impl_->propertyChanged)
        impl_->propertyChanged(std::string(name));
}

void Impl::classic_notificator::touched(std::string_view name)
{
    if (impl_->propertyTouched)
        impl_->propertyTouched(std::string(name));
    // Names are collected only while resetSetByUser is on; writes made before that leave no trace
    // here.
    if (impl_->resetSetByUser)
        touchedNames_.emplace(name);
}

// With the tracking off, every property counts as set by the user. With it on, only the names that
// touched() has recorded do.
bool Impl::classic_notificator::is_set_by_user(std::string_view name)
{
    if (!impl_->resetSetByUser)
        return true;
    return touchedNames_.count(std::string(name)) > 0;
}

void Impl::dapi_deleter::operator()(dapi_fr_context* context) const noexcept
{
    if (context)
        dapi_fr_deinit(context);
}

void Impl::dapi_crpt_context_deleter::operator()(dapi_crpt_exchange_context* context) const noexcept
{
    if (context)
        dapi_crpt_ctx_clear(context);
}

void Impl::dapi_crpt_interpreter_context_deleter::operator()(dapi_crpt_interpreter_context* context) const noexcept
{
    if (context)
        dapi_crpt_interpreter_ctx_clear(context);
}

Impl::Impl(const std::string& name, classic_interface* owner)
    : owner(owner), notificator(this), logger(oxtools::getLog(fmt::format("ci_{}", name))),
      device(std::make_unique<oxdrv::HaldenFiscalPrinter>())
#include "classic/ClassicPropertyInit.inc"
      , dapiLogSlot(this)
{
    // The library gets the address of dapiLogSlot, not of this object, and dapi_log_message reads
    // the object through it. The slot therefore has to be set before this call and stay in place
    // while the context can still log.
    dapi.reset(dapi_fr_init(nullptr, &Impl::dapi_log_message, &dapiLogSlot));
    // A function-local static runs its initialiser once per process, so the log is initialised by
    // the first object and not again by later ones.
    static const bool banner = (oxdrv::classicLogInit(), true);
    (void)banner;
    logger->set_level(spdlog::level::trace);
    logger->info("classic_interface()");
}

Impl::~Impl()
{
    // Logging may throw, and an exception leaving a destructor would end the process.
    try {
        logger->info("~classic_interface()");
    } catch (...) {
    }
    // The dapi contexts go first; a deleter that threw would end the process.
    [this]() noexcept {
        // The exchange context was made from the dapi context, so it is cleared first.
        crpt.reset();
        dapi.reset();
    }();
}

oxdrv::NativeFiscalPrinter& Impl::link()
{
    return *device->nativePrinter();
}

// Every register answer passes through here. Zero sets ResultCode; any other code is thrown, and
// ResultCode gets it later in handleException.
void Impl::checkResult(const oxdrv::BaseResponse& answer)
{
    if (answer.resultCode == 0) {
        ResultCode.set(0);
        return;
    }
    // Only a positive code leads to a second query for the register's own error text. A negative
    // one is thrown at once, with ErrorDescription left as it was.
    if (answer.resultCode > 0 && errorDescriptionEnabled) {
        // Starts as a failure, so if the query throws, the text stays empty and is marked as not
        // valid.
        int code = oxdrv::errc::IoError;
        std::string text;
        try {
            const auto description = device->nativePrinter()->getLastErrorDescription();
            code = description.resultCode;
            // The register's text arrives in code page 1251, while the properties and the log use
            // UTF-8.
            if (code == 0)
                text = oxtools::Encodings::cp1251_to_utf8(description.description);
        } catch (const std::exception&) {
        }
        ErrorDescription.set(text);
        errorDescriptionValid = code == 0;
        // A register that does not support the query is not asked again after later failures.
        if (code == oxdrv::errc::DeviceNotSupported)
            errorDescriptionEnabled = false;
    }
    // Throws the code of the command that failed, whatever became of the query for its text.
    throw oxdrv::BadCommandResultException(answer.resultCode);
}

namespace {

// The auto-reconnect step after a failure, then Connected from the link.
void refreshConnection(Impl& impl)
{
    // Runs while a failure is already being handled, so its own exceptions are dropped; Connected
    // then keeps its former value.
    try {
        impl.device->nativePrinter();
        impl.Connected.set(impl.device->executor().protocol().isConnected());
    } catch (...) {
    }
}

} // namespace

// For failures that carry a result code: the code and its message go into the result properties.
// The catch-all keeps a failure in logging or in a property write from reaching the facade's
// caller.
int Impl::handleException(const oxdrv::BadCommandResultException& e, const char* method)
{
    try {
        logger->debug("{}() fail", method);
        logger->error("{}", e.what());
        if (!ErrorDescription.get().empty() && errorDescriptionValid)
            logger->error("{}", ErrorDescription.get());
        ResultCode.set(e.code());
        ResultCodeDescription.set(e.what());
    } catch (...) {
    }
    refreshConnection(*this);
    return ResultCode.get();
}

// For exceptions without a result code. Their text goes only to the log; the caller sees the
// general Unknown code with its localised message.
int Impl::handleException(const std::exception& e, const char* method)
{
    try {
        logger->debug("{}() fail", method);
        logger->error("{}", e.what());
        ResultCode.set(oxdrv::errc::Unknown);
        ResultCodeDescription.set(oxdrv::Localizer::getErrorMessage(oxdrv::errc::Unknown, oxdrv::Localizer::currentLang()));
    } catch (...) {
    }
    refreshConnection(*this);
    return ResultCode.get();
}

// For thrown objects not derived from std::exception, which offer no text, so the localised
// message is logged as well.
int Impl::handleException(const char* method)
{
    try {
        logger->debug("{}() fail", method);
        const char* text = oxdrv::Localizer::getErrorMessage(oxdrv::errc::Unknown, oxdrv::Localizer::currentLang());
        ResultCode.set(oxdrv::errc::Unknown);
        ResultCodeDescription.set(text);
        logger->error("{}", text);
    } catch (...) {
    }
    refreshConnection(*this);
    return ResultCode.get();
}

// Never returns, so callers need no return after it. The name is copied into a string because a
// string_view need not end in a null byte, which c_str() provides.
void Impl::invalidArg(std::string_view name)
{
    oxdrv::throwInvalidProperty(std::string(name).c_str());
}

void Impl::notImplemented()
{
    throw oxdrv::BadCommandResultException(oxdrv::errc::NotSupported);
}

// Receives the dapi library's log lines. The level number is used directly as an spdlog level, so
// both scales have to agree.
void Impl::dapi_log_message(void* user, int level, const char* text, std::size_t length)
{
    const auto spdLevel = static_cast<spdlog::level::level_enum>(level);
    // A null text becomes an empty message, whatever length came with it.
    const std::string_view message(text ? text : "", text ? length : 0);
    if (user) {
        // user is the address of a slot that holds the object, as passed in the constructor. An
        // empty slot sends the line to a shared logger, and a null user to the "declarative" one.
        Impl* impl = *static_cast<Impl**>(user);
        if (impl) {
            impl->logger->log(spdLevel, "dapi: {}", message);
        } else {
            static const auto shared = oxtools::getLog("g_dapi_logger");
            shared->log(spdLevel, "dapi: {}", message);
        }
        return;
    }
    static const auto declarative = oxtools::getLog("declarative");
    if (declarative->should_log(spdLevel))
        declarative->log(spdLevel, "{}", message);
}

} // namespace kkt_driver
