#pragma once

#include "devices/shared/driverlibrary.h"

#include "librvk10.h"

#include <QString>

namespace Kkt {

// The functions of the first driver library (librvk10.so) that a handle
// calls, resolved once from the library opened by its name: the program does
// not link it, and loads it when the first handle is made or its version is
// first read. The functions are called only while it is loaded.
class Rvk10Library : public KktPrintingShared::DriverLibrary
{
public:
    // The library of the process: loaded by its first caller, on whatever
    // thread, once.
    static const Rvk10Library& instance();

    // The library of that file name (the process's own is "librvk10.so").
    explicit Rvk10Library(const char* fileName);

    // The library's version; "не подключена" while it is not loaded.
    QString version() const;

    decltype(&librvk_get_version_string) get_version_string = nullptr;
    decltype(&librvk_create) create = nullptr;
    decltype(&librvk_destroy) destroy = nullptr;
    decltype(&librvk_open) open = nullptr;
    decltype(&librvk_close) close = nullptr;
    decltype(&librvk_is_opened) is_opened = nullptr;
    decltype(&librvk_error_code) error_code = nullptr;
    decltype(&librvk_error_description) error_description = nullptr;
    decltype(&librvk_set_settings) set_settings = nullptr;
    decltype(&librvk_set_param_str) set_param_str = nullptr;
    decltype(&librvk_get_param_str) get_param_str = nullptr;
    decltype(&librvk_get_param_bool) get_param_bool = nullptr;
    decltype(&librvk_process_json) process_json = nullptr;
};

} // namespace Kkt
