#include "fiscal_printer/handles.h"

#include <system_error>
#include <thread>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "utils/logger.h"
#include "utils/mutex.h"

namespace Rvk10 {

namespace {

// Set while the registry itself lets go of an object (a destroy, a handle that could not be
// registered, the registry's end): this thread then deletes it itself.
thread_local bool destroyingHere = false;

class DestroyingHere {
public:
    DestroyingHere() : m_outer(destroyingHere) { destroyingHere = true; }
    ~DestroyingHere() { destroyingHere = m_outer; }
    DestroyingHere(const DestroyingHere &) = delete;
    DestroyingHere &operator=(const DestroyingHere &) = delete;

private:
    bool m_outer;
};

}

Handles::Handles() : m_mutex(Utils::Threading::Mutex::create()) {}

Handles::~Handles()
{
    Entries entries;
    {
        Utils::Threading::ScopedMutex guard(m_mutex);
        entries.swap(m_entries);
    }
    const DestroyingHere here;
    entries.clear();
}

void *Handles::create(const wchar_t *id, bool assistantLinked)
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    auto object = std::make_unique<FiscalPrinter::FiscalPrinterHandle>(assistantLinked);
    const std::uintptr_t value = ((m_created + 1) << 1) | 1u;
    FiscalPrinter::FiscalPrinterHandle *raw = object.get();
    // Should sharing or registering it fail, the object goes here and now.
    const DestroyingHere here;
    std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> owner(object.release(), Release{this, value});
    m_entries.emplace(value, Entry{id ? std::wstring(id) : std::wstring(), raw, std::move(owner)});
    ++m_created;
    return reinterpret_cast<void *>(value);
}

void Handles::Release::operator()(FiscalPrinter::FiscalPrinterHandle *object) const
{
    if (!destroyingHere) {
        // The last call inside a destroyed handle has returned. It may have run on a thread
        // of the handle (the assistant's), which the object's clean-up ends and joins.
        try {
            Handles *owner = registry;
            const std::uintptr_t key = value;
            std::thread([owner, key, object] { owner->finish(key, object); }).detach();
            return;
        } catch (const std::system_error &) {
            // No thread to be had: the object goes here.
        }
    }
    registry->finish(value, object);
}

void Handles::finish(std::uintptr_t value, FiscalPrinter::FiscalPrinterHandle *object)
{
    // The object ends while it is still found (its own clean-up may name it), then its entry goes.
    delete object;
    std::wstring id;
    {
        Utils::Threading::ScopedMutex guard(m_mutex);
        const auto entry = m_entries.find(value);
        if (entry == m_entries.end())
            return;
        id.swap(entry->second.id);
        m_entries.erase(entry);
        for (const auto &[other, kept] : m_entries)
            if (kept.id == id)
                return;
    }
    // The last handle of its id: the id's log files are closed until a line is written to
    // them again. A program that makes handles under ever new ids keeps none of them open.
    try {
        Logger::instance()->releaseNamedObjectLogger(id);
    } catch (...) {
        // No memory for the id's name: its files stay open, as they were.
    }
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
    std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> owner;
    {
        Utils::Threading::ScopedMutex guard(m_mutex);
        const auto entry = entryOf(handle);
        if (entry == m_entries.end())
            return;
        // From here on no call finds it; the calls already inside still hold it.
        owner = std::move(m_entries.find(entry->first)->second.owner);
    }
    if (!owner)
        return;
    if (owner.use_count() > 1) {
        try {
            owner->letGo();
        } catch (...) {
            // Their waits then end at their own time-outs.
        }
    }
    const DestroyingHere here;
    owner.reset();
}

Handle Handles::findHandle(void *handle) const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const auto entry = entryOf(handle);
    if (entry == m_entries.end())
        return Handle();
    return Handle(entry->second.id, entry->second.object);
}

std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> Handles::findObject(void *handle) const
{
    Utils::Threading::ScopedMutex guard(m_mutex);
    const auto entry = entryOf(handle);
    return entry == m_entries.end() ? nullptr : entry->second.owner;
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
