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
class Handles {
public:
    Handles();
    virtual ~Handles();
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;

    // Makes a handle object; returns the value its caller names it by.
    void *create(const wchar_t *id, bool assistantLinked);
    void destroy(void *handle);
    Handle findHandle(void *handle) const;
    // The live handle object named by the value, or null; allocates nothing.
    FiscalPrinter::FiscalPrinterHandle *findObject(void *handle) const;
    // In the order the handles were created.
    std::vector<std::wstring> getAllIds() const;
    bool isEmpty() const;
    // The live handles: the registry holds the memory of these and of no destroyed one.
    std::size_t size() const;

private:
    struct Entry {
        std::wstring id;
        FiscalPrinter::FiscalPrinterHandle *object = nullptr; // owned
    };
    using Entries = std::map<std::uintptr_t, Entry>;

    Entries::const_iterator entryOf(void *handle) const;

    // By the value handed out, which grows with every handle created.
    Entries m_entries;
    std::uintptr_t m_created = 0;
    std::unique_ptr<Utils::Threading::Mutex> m_mutex;
};

// The one registry of the process (never destroyed).
Handles *handles();

}
