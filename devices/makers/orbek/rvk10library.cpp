/*
 * Binds the driver library's functions to typed pointers at run time and shares one such binding
 * across the process. Handles call through these pointers, so isLoaded() has to be checked before
 * each use.
 */
#include "devices/makers/orbek/rvk10library.h"

#include <QObject>

namespace Kkt {

const Rvk10Library& Rvk10Library::instance()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait until the constructor has finished resolving.
    static const Rvk10Library library("librvk10.so");
    return library;
}

Rvk10Library::Rvk10Library(const char* fileName) : DriverLibrary(fileName)
{
    resolve(get_version_string, "librvk_get_version_string");
    resolve(create, "librvk_create");
    resolve(destroy, "librvk_destroy");
    resolve(open, "librvk_open");
    resolve(close, "librvk_close");
    resolve(is_opened, "librvk_is_opened");
    resolve(error_code, "librvk_error_code");
    resolve(error_description, "librvk_error_description");
    resolve(set_settings, "librvk_set_settings");
    resolve(set_param_str, "librvk_set_param_str");
    resolve(get_param_str, "librvk_get_param_str");
    resolve(get_param_bool, "librvk_get_param_bool");
    resolve(process_json, "librvk_process_json");
}

QString Rvk10Library::version() const
{
    // Without the library this pointer is null, so the text is returned before the call.
    if (!isLoaded())
        return QObject::tr("не подключена");
    return QString::fromUtf8(get_version_string());
}

} // namespace Kkt
