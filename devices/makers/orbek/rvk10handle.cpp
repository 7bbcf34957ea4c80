#include "devices/makers/orbek/rvk10handle.h"

#include <QObject>

#include <string>
#include <vector>

#ifdef VL_HAVE_RVK10
#include "librvk10.h"
#endif

namespace Kkt {

namespace {

#ifdef VL_HAVE_RVK10
std::wstring wide(const QString& text)
{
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
    if (needed > first) {
        buffer.assign(std::size_t(needed), L'\0');
        read(buffer.data(), needed);
    }
    buffer.back() = L'\0';
    return QString::fromWCharArray(buffer.data());
}
#endif

} // namespace

Rvk10Handle::Rvk10Handle()
{
#ifdef VL_HAVE_RVK10
    librvk_create(&m_handle);
#endif
}

Rvk10Handle::~Rvk10Handle()
{
#ifdef VL_HAVE_RVK10
    if (m_handle && librvk_is_opened(m_handle))
        librvk_close(m_handle);
    librvk_destroy(&m_handle);
#endif
}

bool Rvk10Handle::setSettings(const QString& settingsJson)
{
#ifdef VL_HAVE_RVK10
    return librvk_set_settings(m_handle, wide(settingsJson).c_str()) == 0;
#else
    Q_UNUSED(settingsJson);
    return false;
#endif
}

void Rvk10Handle::open()
{
#ifdef VL_HAVE_RVK10
    librvk_open(m_handle);
#endif
}

void Rvk10Handle::close()
{
#ifdef VL_HAVE_RVK10
    librvk_close(m_handle);
#endif
}

bool Rvk10Handle::isOpened() const
{
#ifdef VL_HAVE_RVK10
    return librvk_is_opened(m_handle) != 0;
#else
    return false;
#endif
}

Rvk10Handle::JsonResult Rvk10Handle::processJson(const QString& task)
{
    JsonResult result;
#ifdef VL_HAVE_RVK10
    librvk_set_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, wide(task).c_str());
    if (librvk_process_json(m_handle) == 0) {
        result.answer = readText(256, [this](wchar_t* buffer, int size) {
            return librvk_get_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, buffer, size);
        });
        result.shiftOpened = librvk_get_param_bool(m_handle, LIBRVK_PARAM_SHIFT_AUTO_OPENED) == 1;
    }
#else
    Q_UNUSED(task);
#endif
    result.errorCode = errorCode();
    result.error = errorDescription();
    return result;
}

int Rvk10Handle::errorCode() const
{
#ifdef VL_HAVE_RVK10
    return librvk_error_code(m_handle);
#else
    return -1;
#endif
}

QString Rvk10Handle::errorDescription() const
{
#ifdef VL_HAVE_RVK10
    return readText(128, [this](wchar_t* buffer, int size) { return librvk_error_description(m_handle, buffer, size); });
#else
    return QObject::tr("Библиотека драйвера ККТ не подключена");
#endif
}

QString Rvk10Handle::version()
{
#ifdef VL_HAVE_RVK10
    return QString::fromUtf8(librvk_get_version_string());
#else
    return QObject::tr("не подключена");
#endif
}

} // namespace Kkt
