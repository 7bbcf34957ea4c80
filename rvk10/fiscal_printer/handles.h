#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Rvk10 {

namespace FiscalPrinter {
class FiscalPrinterHandle;
}

namespace Utils::Threading {
class Mutex;
}

// One registry entry: the id a handle was created with and the handle object.
class Handle {
public:
    Handle() = default;
    Handle(const std::wstring &id, FiscalPrinter::FiscalPrinterHandle *handle) : m_id(id), m_handle(handle) {}

    std::wstring id() const { return m_id; }
    FiscalPrinter::FiscalPrinterHandle *handle() const { return m_handle; }
    bool isValid() const { return m_handle != nullptr; }
    bool operator==(const Handle &other) const { return m_id == other.m_id && m_handle == other.m_handle; }

private:
    std::wstring m_id;
    FiscalPrinter::FiscalPrinterHandle *m_handle = nullptr;
};

// The process-wide registry of live handles: it creates and deletes the handle objects and
// tells whether a pointer a caller hands in names a live handle. A caller is given an opaque
// value, never the object's address: an odd number (no object lies at an odd address) that
// no later handle of the process is given, so a destroyed handle stays refused while its
// memory goes back to the allocator, even once a newer handle lives at the same address.
// The library's own code, which holds a handle object only while it lives, may also name it
// by its address.
//
// A call of the C interface holds the object it works on (findObject) until it returns. A
// handle destroyed while calls made before are still inside it (on other threads, or the
// call that destroys it from inside) is refused from then on and closed, which ends their
// waits on the register as librvk_close does; its object goes once the last of those calls
// has returned, on a thread of its own (a call may run on a thread of the handle, which its
// clean-up ends). destroy() never waits for them.
class Handles {
public:
    Handles();
    // Deletes the objects of the live handles; no call may be inside any of them then.
    virtual ~Handles();
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;

    // Makes a handle object; returns the value its caller names it by.
    void *create(const wchar_t *id, bool assistantLinked);
    void destroy(void *handle);
    // The handle by its value or its object, also while a destroyed one waits for its calls.
    Handle findHandle(void *handle) const;
    // The live handle object named by the value, held for the caller; null for a pointer that
    // names none and for a destroyed handle. Allocates nothing.
    std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> findObject(void *handle) const;
    // In the order the handles were created.
    std::vector<std::wstring> getAllIds() const;
    bool isEmpty() const;
    // The handles whose memory the registry holds: the live ones and the destroyed ones that
    // wait for their calls to return.
    std::size_t size() const;

private:
    // Deletes an object and its entry once nothing holds it.
    struct Release {
        Handles *registry;
        std::uintptr_t value;
        void operator()(FiscalPrinter::FiscalPrinterHandle *object) const;
    };
    struct Entry {
        std::wstring id;
        FiscalPrinter::FiscalPrinterHandle *object = nullptr;
        // Null once destroyed; the calls still inside hold the object meanwhile.
        std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> owner;
    };
    using Entries = std::map<std::uintptr_t, Entry>;

    Entries::const_iterator entryOf(void *handle) const;
    void finish(std::uintptr_t value, FiscalPrinter::FiscalPrinterHandle *object);

    // By the value handed out, which grows with every handle created.
    Entries m_entries;
    std::uintptr_t m_created = 0;
    std::unique_ptr<Utils::Threading::Mutex> m_mutex;
};

// The one registry of the process (never destroyed).
Handles *handles();

}
