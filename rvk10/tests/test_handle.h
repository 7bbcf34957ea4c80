/*
 * Gives tests an owning wrapper round the driver's C interface: a TestHandle creates a handle,
 * reads and sets parameters through it and destroys it at the end. Its conversion to void * lets
 * it stand directly in calls to the librvk_ functions, while driverOf reaches the C++ object
 * registered for the same handle. Both only lend what they return, so neither may be used after
 * the TestHandle is gone.
 */
#pragma once

#include <string>
#include <vector>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/handle_accessors.h"
#include "librvk10.h"

// A driver handle for a test, destroyed at the end of the scope.
class TestHandle {
public:
    explicit TestHandle(const wchar_t *id = nullptr)
    {
        if (id)
            librvk_create_with_id(&m_handle, id);
        else
            librvk_create(&m_handle);
    }
    ~TestHandle() { librvk_destroy(&m_handle); }
    // A copy would destroy the same handle a second time.
    TestHandle(const TestHandle &) = delete;
    TestHandle &operator=(const TestHandle &) = delete;

    void *get() const { return m_handle; }
    operator void *() const { return m_handle; }

    int code() const { return librvk_error_code(m_handle); }
    std::wstring description() const { return Rvk10::Utils::getErrorDescription(m_handle); }
    std::wstring text(int id) const { return Rvk10::Utils::getString(m_handle, id); }
    std::vector<unsigned char> bytes(int id) const { return Rvk10::Utils::getByteArray(m_handle, id); }
    void setText(int id, const std::wstring &value) const { librvk_set_param_str(m_handle, id, value.c_str()); }
    void setBytes(int id, const std::vector<unsigned char> &value) const
    {
        librvk_set_param_bytearray(m_handle, id, value.data(), static_cast<int>(value.size()));
    }

private:
    void *m_handle = nullptr;
};

// The driver object behind a test handle.
inline Rvk10::FiscalPrinter::FiscalPrinterHandle &driverOf(const TestHandle &handle)
{
    // The handle must still be registered, since the pointer found is dereferenced at once.
    return *Rvk10::FiscalPrinter::FiscalPrinterHandle::fromRegistered(handle.get());
}
