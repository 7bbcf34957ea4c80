// The process's numeric locale switched to Russian (a decimal comma) for the length of a test,
// as a host program that calls setlocale(LC_ALL, "") in a Russian venue has it; the C locale
// afterwards. The locale is compiled from the system's locale sources into a folder of its own
// (LOCPATH), so that the test needs no locale installed. Shared by the tests of both driver
// libraries, which check their own number readers against strtod in the C locale with it.
#pragma once

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <system_error>
#include <unistd.h>

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        char pattern[] = "/tmp/decimal-comma-locale-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_problem = "no temporary folder for the locale";
            return;
        }
        m_folder = pattern;
        const std::string command = "LOCPATH='" + m_folder + "' localedef -i ru_RU -f UTF-8 '" + m_folder +
                                    "/ru_RU.UTF-8' >/dev/null 2>&1";
        // What localedef made decides, not its exit status (which warnings alone may set).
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

    // A reader parse(text, &end) reads what strtod reads in the C locale, whatever the process's
    // locale: the value, its sign and the characters taken, for blanks, signs, exponents, the
    // ends of the range, infinities, NaN and texts with no number.
    template <typename Parse> static void expectReadsAsStrtodInTheCLocale(Parse parse)
    {
        const char *const texts[] = {" \t+12.5", "-0.1e1x", "1270.35", "1E+3", "1e400", "-1e400", "1e-400", "4e-320",
                                     ".5", "5.", "-Infinity", "inf", "NaN", "12,5", "+-1", "abc", "", "e5"};
        const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        ASSERT_NE(c, locale_t(0));
        for (const char *text : texts) {
            char *expectedEnd = nullptr;
            const double expected = ::strtod_l(text, &expectedEnd, c);
            const char *end = nullptr;
            const double value = parse(text, &end);
            EXPECT_EQ(end, expectedEnd) << '"' << text << '"';
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(value)) << text;
            else
                EXPECT_EQ(value, expected) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
        ::freelocale(c);
    }

private:
    std::string m_folder;
    std::string m_problem;
};
