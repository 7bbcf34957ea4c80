/*
 * Keeps one process-wide engine factory behind a mutex and makes contexts through it; the setting
 * methods are fallbacks that throw for engines that do not override them.
 */
#include "fiscal_printer/script_context.h"

#include <json/value.h>
#include <mutex>

#include "librvk10.h"
#include "utils/exception.h"

namespace Rvk10::Scripts {

namespace {

std::mutex &contextFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

Context::Factory &contextFactory()
{
    static Context::Factory factory;
    return factory;
}

}

Context *Context::create(void *handle, const std::wstring &scriptsPath, int flags)
{
    // The lock is held while the factory runs, so contexts are made one at a time, and a factory
    // must not call create or setFactory itself.
    std::lock_guard<std::mutex> lock(contextFactoryMutex());
    return contextFactory() ? contextFactory()(handle, scriptsPath, flags) : nullptr;
}

void Context::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(contextFactoryMutex());
    contextFactory() = std::move(factory);
}

Json::Value Context::readSetting(unsigned) { throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring()); }

void Context::writeSetting(unsigned, const Json::Value &) { throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring()); }

void Context::writeSettingDateTime(unsigned, long) { throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring()); }

}
