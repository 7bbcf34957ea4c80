/*
 * Wraps one handle of the driver library in an object that creates it, passes tasks through it and
 * destroys it. Each call that needs the handle first checks that the library is loaded, because
 * its function pointers are null otherwise. A task goes in and its answer comes out through the
 * same text parameter, with the error read last.
 */
#include "devices/makers/orbek/rvk10handle.h"

#include "devices/makers/orbek/rvk10library.h"

#include <string>
#include <vector>

namespace Kkt {

namespace {

std::wstring wide(const QString& text)
{
    // A character outside the basic plane takes two QString units but one 32-bit wchar_t, so the
    // text can end up shorter than the buffer; the second resize cuts the unused tail.
    std::wstring out(std::size_t(text.size()), L'\0');
    out.resize(std::size_t(text.toWCharArray(out.data())));
    return out;
}

// A text output of the library: a first buffer of `first` characters, and a
// second read with the size the library asked for when the text is longer.
template <typename Read>
QString readText(int first, Read read)
{
    std::vector<wchar_t> buffer(std::size_t(first), L'\0');
    const int needed = read(buffer.data(), first);
    // With a first buffer of 256 and an answer needing 1000, the buffer is made anew with 1000 and
    // read again; an answer needing 256 or less takes one read.
    if (needed > first) {
        buffer.assign(std::size_t(needed), L'\0');
        read(buffer.data(), needed);
    }
    // The conversion below stops at a zero, so the last place is forced to be one.
    buffer.back() = L'\0';
    return QString::fromWCharArray(buffer.data());
}

} // namespace

Rvk10Handle::Rvk10Handle() : Rvk10Handle(Rvk10Library::instance()) {}

Rvk10Handle::Rvk10Handle(const Rvk10Library& library) : m_library(library)
{
    if (m_library.isLoaded())
        m_library.create(&m_handle);
}

Rvk10Handle::~Rvk10Handle()
{
    if (!m_library.isLoaded())
        return;
    // Closing comes before destroy, which ends the handle that close needs.
    if (m_handle && m_library.is_opened(m_handle))
        m_library.close(m_handle);
    m_library.destroy(&m_handle);
}

bool Rvk10Handle::setSettings(const QString& settingsJson)
{
    return m_library.isLoaded() && m_library.set_settings(m_handle, wide(settingsJson).c_str()) == 0;
}

void Rvk10Handle::open()
{
    if (m_library.isLoaded())
        m_library.open(m_handle);
}

void Rvk10Handle::close()
{
    if (m_library.isLoaded())
        m_library.close(m_handle);
}

bool Rvk10Handle::isOpened() const
{
    return m_library.isLoaded() && m_library.is_opened(m_handle) != 0;
}

Rvk10Handle::JsonResult Rvk10Handle::processJson(const QString& task)
{
    JsonResult result;
    if (m_library.isLoaded()) {
        m_library.set_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, wide(task).c_str());
        if (m_library.process_json(m_handle) == 0) {
            // The answer replaces the task in the same parameter, so it is read only after a
            // success; after a failure it stays empty.
            result.answer = readText(256, [this](wchar_t* buffer, int size) {
                return m_library.get_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, buffer, size);
            });
            result.shiftOpened = m_library.get_param_bool(m_handle, LIBRVK_PARAM_SHIFT_AUTO_OPENED) == 1;
        }
    }
    result.errorCode = errorCode();
    result.error = errorDescription();
    return result;
}

int Rvk10Handle::errorCode() const
{
    return m_library.isLoaded() ? m_library.error_code(m_handle) : -1;
}

QString Rvk10Handle::errorDescription() const
{
    if (!m_library.isLoaded())
        return m_library.failureText();
    return readText(128, [this](wchar_t* buffer, int size) { return m_library.error_description(m_handle, buffer, size); });
}

QString Rvk10Handle::version()
{
    return Rvk10Library::instance().version();
}

} // namespace Kkt
