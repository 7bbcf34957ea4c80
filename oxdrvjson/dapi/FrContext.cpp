#include "dapi/FrContext.h"

#include "dapi/DapiLog.h"
#include "dapi/FrCommands.h"
#include "messages/Localizer.h"
#include "printerprotocol/HaldenFiscalPrinter.h"

#include <algorithm>
#include <cstring>

dapi_fr_context::dapi_fr_context(oxdrv::dapi::DeclarativeExecutionContext&& context, dapi_log_callback callback,
                                 void* user)
    : execution(std::move(context)), callback(callback), user(user)
{
}

dapi_fr_context::~dapi_fr_context()
{
    dapi_crpt_ctx_clear(crpt);
}

extern "C" dapi_fr_context* dapi_fr_init(const char* config, dapi_log_callback callback, void* user)
{
    using oxdrv::dapi::log::write;
    dapi_fr_context* context = nullptr;
    try {
        context = new dapi_fr_context(oxdrv::dapi::makeExecutionContext(config), callback, user);
    } catch (const std::exception& e) {
        write(user, callback, DAPI_LOG_ERROR, "{}: unable to create api context: {}", "dapi_fr_init", e.what());
    } catch (...) {
        write(user, callback, DAPI_LOG_ERROR, "{}: unable to create api context: {}", "dapi_fr_init", "unknown");
    }
    const std::string shown =
        config ? oxdrv::dapi::log::maskJsonValues(config, {"admin_password", "user_password"}) : std::string("NULL");
    write(user, callback, DAPI_LOG_DEBUG, "{}(config: {})", "dapi_fr_init", shown);
    return context;
}

extern "C" void dapi_fr_deinit(dapi_fr_context* context)
{
    if (!context)
        return;
    oxdrv::dapi::log::write(context->user, context->callback, DAPI_LOG_DEBUG, "{}(context: {})", "dapi_fr_deinit",
                            static_cast<const void*>(context));
    delete context;
}

extern "C" int dapi_fr_connect(dapi_fr_context* context, const char* uri)
{
    using oxdrv::dapi::log::write;
    if (!context || !uri)
        return oxdrv::errc::OutOfRange;
    std::lock_guard lock(context->mutex);
    try {
        context->device.reset();
        auto device = oxdrv::HaldenFiscalPrinter::instanceFromURI(uri);
        device->setOperatorPassword(static_cast<std::uint32_t>(context->execution.user_password));
        device->setAdminPassword(static_cast<std::uint32_t>(context->execution.admin_password));
        device->updatePassword();
        device->setAutoReconnect(true);
        const bool connected = device->executor().protocol().connect();
        context->device = std::move(device);
        write(context->user, context->callback, DAPI_LOG_DEBUG, "{}: connected {}", "dapi_fr_connect", connected);
        return connected ? oxdrv::errc::NoError : oxdrv::errc::IoError;
    } catch (const oxdrv::Exception& e) {
        write(context->user, context->callback, DAPI_LOG_ERROR, "{} failed: {}", "dapi_fr_connect", e.what());
        return e.code();
    } catch (const std::exception& e) {
        write(context->user, context->callback, DAPI_LOG_ERROR, "{} failed: {}", "dapi_fr_connect", e.what());
        return oxdrv::errc::IoError;
    }
}

extern "C" void dapi_fr_disconnect(dapi_fr_context* context)
{
    if (!context)
        return;
    std::lock_guard lock(context->mutex);
    context->device.reset();
}

extern "C" size_t dapi_fr_command(dapi_fr_context* context, const char* request, size_t length)
{
    if (!context)
        return 0;
    std::lock_guard lock(context->mutex);
    context->answer = oxdrv::dapi::runCommand(*context, request ? std::string_view(request, length) : std::string_view());
    return context->answer.size() + 1;
}

extern "C" size_t dapi_fr_response(dapi_fr_context* context, char* buffer, size_t capacity)
{
    if (!context || !buffer || capacity == 0)
        return 0;
    std::lock_guard lock(context->mutex);
    const std::size_t n = std::min(context->answer.size(), capacity - 1);
    std::memcpy(buffer, context->answer.data(), n);
    buffer[n] = 0;
    context->answer.clear();
    return n;
}
