// The process's numeric locale switched to Russian (a decimal comma) for the length of a test,
// as a host program that calls setlocale(LC_ALL, "") in a Russian venue has it; the C locale
// afterwards. The locale is compiled from the system's locale sources into a folder of its own
// (LOCPATH), so that the test needs no locale installed.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <langinfo.h>
#include <string>
#include <system_error>
#include <unistd.h>

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        char pattern[] = "/tmp/rvk10-locale-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_problem = "no temporary folder for the locale";
            return;
        }
        m_folder = pattern;
        const std::string command = "LOCPATH='" + m_folder + "' localedef -i ru_RU -f UTF-8 '" + m_folder +
                                    "/ru_RU.UTF-8' >/dev/null 2>&1";
        const int made = std::system(command.c_str());
        ::setenv("LOCPATH", m_folder.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::string(::nl_langinfo(RADIXCHAR)) != ",") {
            m_problem = "localedef -i ru_RU -f UTF-8 (exit status " + std::to_string(made) +
                        ") gave no locale with a decimal comma; the locales package's sources are needed";
            std::setlocale(LC_NUMERIC, "C");
        }
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    DecimalCommaLocale(const DecimalCommaLocale &) = delete;
    DecimalCommaLocale &operator=(const DecimalCommaLocale &) = delete;

    // Why the locale is not in force; empty when it is.
    const std::string &problem() const { return m_problem; }

private:
    std::string m_folder;
    std::string m_problem;
};
