#pragma once
// What the exhaustion programs share: a home folder of the library's own for the run
// (RVK10_HOME, removed at its end), the settings of the register emulator beside the test
// (RVK10_EMULATOR_PORT), and a plain cash sale. Nothing here allocates through operator new,
// so that the allocation program counts the library's allocations only.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <ftw.h>
#include <locale.h>

#include "librvk10.h"

class ExhaustionRun {
public:
    ExhaustionRun() = default;
    ~ExhaustionRun()
    {
        if (m_made)
            nftw(m_home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ExhaustionRun(const ExhaustionRun &) = delete;
    ExhaustionRun &operator=(const ExhaustionRun &) = delete;

    // Sets the locale and the home folder and writes the emulator's settings; false, with a
    // line, without an emulator port or a folder.
    bool start(wchar_t (&settings)[256])
    {
        setlocale(LC_ALL, "C.UTF-8");
        const char *port = std::getenv("RVK10_EMULATOR_PORT");
        m_made = port && mkdtemp(m_home);
        if (!m_made) {
            std::fprintf(stderr, "no emulator port or no home folder\n");
            return false;
        }
        setenv("RVK10_HOME", m_home, 1);
        std::swprintf(settings, 256, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %s}", port);
        return true;
    }

private:
    static int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

    char m_home[32] = "/tmp/rvk10-exhaustion-XXXXXX";
    bool m_made = false;
};

// A cash sale of borscht; 0 when the receipt closed.
inline int cashSale(void *handle)
{
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    if (librvk_open_receipt(handle) != 0)
        return -1;
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 250.00);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 1);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    if (librvk_registration(handle) != 0)
        return -1;
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 250.00);
    if (librvk_payment(handle) != 0)
        return -1;
    return librvk_close_receipt(handle);
}
