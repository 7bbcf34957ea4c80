#include "fiscal_printer/handles.h"

#include <algorithm>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "utils/mutex.h"

namespace Rvk10 {

Handles::Handles() : m_mutex(Utils::Threading::Mutex::create()) {}

Handles::~Handles()
{
    for (const Handle &entry : m_entries)
        delete entry.handle();
    for (void *storage : m_retired)
        ::operator delete(storage);
}

FiscalPrinter::FiscalPrinterHandle *Handles::create(const wchar_t *id, bool assistantLinked)
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    auto handle = std::make_unique<FiscalPrinter::FiscalPrinterHandle>(assistantLinked);
    m_entries.reserve(m_entries.size() + 1);
    m_retired.reserve(m_retired.size() + 1);
    m_entries.emplace_back(id ? std::wstring(id) : std::wstring(), handle.get());
    return handle.release();
}

void Handles::destroy(void *handle)
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const Handle found = findHandle(handle);
    if (!found.isValid())
        return;
    // The object ends, its memory stays taken (room was reserved when it was created).
    found.handle()->~FiscalPrinterHandle();
    m_retired.push_back(found.handle());
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), found), m_entries.end());
}

Handle Handles::findHandle(void *handle) const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    if (!handle)
        return Handle();
    for (const Handle &entry : m_entries)
        if (entry.handle() == handle)
            return entry;
    return Handle();
}

std::vector<std::wstring> Handles::getAllIds() const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    std::vector<std::wstring> ids;
    for (const Handle &entry : m_entries)
        ids.push_back(entry.id());
    return ids;
}

bool Handles::isEmpty() const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    return m_entries.empty();
}

std::size_t Handles::size() const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    return m_entries.size();
}

Handles *handles()
{
    static Handles *registry = new Handles();
    return registry;
}

}
