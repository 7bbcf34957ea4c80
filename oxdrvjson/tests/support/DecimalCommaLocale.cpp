/*
 * Compiles a locale with a decimal comma into a temporary folder, switches LC_NUMERIC to it, and
 * undoes both on destruction. Both settings are process-wide, so they affect other threads too.
 */
#include "support/DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <langinfo.h>
#include <system_error>
#include <unistd.h>

namespace oxtest {

DecimalCommaLocale::DecimalCommaLocale()
{
    char pattern[] = "/tmp/oxdrvjson-locale-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = "no temporary folder for the locale";
        return;
    }
    folder_ = pattern;
    const std::string command =
        "LOCPATH='" + folder_ + "' localedef -i ru_RU -f UTF-8 '" + folder_ + "/ru_RU.UTF-8' >/dev/null 2>&1";
    const int made = std::system(command.c_str());
    ::setenv("LOCPATH", folder_.c_str(), 1);
    // The radix character decides, not the exit status, which serves only the message. LOCPATH
    // must already be set, as setlocale searches it.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::string(::nl_langinfo(RADIXCHAR)) != ",") {
        problem_ = "localedef -i ru_RU -f UTF-8 (exit status " + std::to_string(made) +
                   ") gave no locale with a decimal comma; the locales package's sources are needed";
        std::setlocale(LC_NUMERIC, "C");
    }
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

} // namespace oxtest
