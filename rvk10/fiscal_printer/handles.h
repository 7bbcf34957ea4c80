#pragma once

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
// tells whether a pointer a caller hands in is a live handle. No two handles of the process
// ever share an address, so a destroyed handle stays refused after others are created.
class Handles {
public:
    Handles();
    virtual ~Handles();

    FiscalPrinter::FiscalPrinterHandle *create(const wchar_t *id, bool assistantLinked);
    void destroy(void *handle);
    Handle findHandle(void *handle) const;
    std::vector<std::wstring> getAllIds() const;
    bool isEmpty() const;
    std::size_t size() const;

private:
    std::vector<Handle> m_entries;
    // The memory of destroyed handles, kept for the life of the registry and never reused: a
    // caller's stale pointer then never names a newer handle.
    std::vector<void *> m_retired;
    std::unique_ptr<Utils::Threading::Mutex> m_mutex;
};

// The one registry of the process (never destroyed).
Handles *handles();

}
