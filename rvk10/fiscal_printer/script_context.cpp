#include "fiscal_printer/script_context.h"

#include <mutex>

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
    std::lock_guard<std::mutex> lock(contextFactoryMutex());
    return contextFactory() ? contextFactory()(handle, scriptsPath, flags) : nullptr;
}

void Context::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(contextFactoryMutex());
    contextFactory() = std::move(factory);
}

}
