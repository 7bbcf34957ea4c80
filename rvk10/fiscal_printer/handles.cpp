#include "fiscal_printer/handles.h"

#include "fiscal_printer/fiscal_printer_handle.h"
#include "utils/mutex.h"

namespace Rvk10 {

Handles::Handles() : m_mutex(Utils::Threading::Mutex::create()) {}

Handles::~Handles()
{
    for (const auto &[value, entry] : m_entries)
        delete entry.object;
}

void *Handles::create(const wchar_t *id, bool assistantLinked)
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    auto object = std::make_unique<FiscalPrinter::FiscalPrinterHandle>(assistantLinked);
    const std::uintptr_t value = ((m_created + 1) << 1) | 1u;
    m_entries.emplace(value, Entry{id ? std::wstring(id) : std::wstring(), object.get()});
    ++m_created;
    object.release();
    return reinterpret_cast<void *>(value);
}

Handles::Entries::const_iterator Handles::entryOf(void *handle) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value & 1u)
        return m_entries.find(value);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        if (handle && entry->second.object == handle)
            return entry;
    return m_entries.end();
}

void Handles::destroy(void *handle)
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const auto entry = entryOf(handle);
    if (entry == m_entries.end())
        return;
    // The object ends while it is still found (its own clean-up may name it), then its entry goes.
    delete entry->second.object;
    m_entries.erase(entry);
}

Handle Handles::findHandle(void *handle) const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const auto entry = entryOf(handle);
    if (entry == m_entries.end())
        return Handle();
    return Handle(entry->second.id, entry->second.object);
}

FiscalPrinter::FiscalPrinterHandle *Handles::findObject(void *handle) const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const auto entry = entryOf(handle);
    return entry == m_entries.end() ? nullptr : entry->second.object;
}

std::vector<std::wstring> Handles::getAllIds() const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    std::vector<std::wstring> ids;
    for (const auto &[value, entry] : m_entries)
        ids.push_back(entry.id);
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
