// The C interface when file descriptors run out: the program lowers its own soft limit
// (RLIMIT_NOFILE) and takes every descriptor but k, for k = 0, 1, 2, ..., then makes a handle,
// opens it on the register emulator beside the test (RVK10_EMULATOR_PORT) and sells. A call
// that finds no descriptor fails with an error on the handle, nothing crashes, and once the
// descriptors are free again the same handle opens and sells.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <ftw.h>
#include <locale.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "librvk10.h"

namespace {

int g_failures = 0;

void check(bool condition, int k, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "%d free descriptors: check failed: %s\n", k, what);
        ++g_failures;
    }
}

// A cash sale of borscht; 0 when the receipt closed.
int sale(void *handle)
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

// Takes every descriptor below the limit but `free`; gives them back when it ends.
class Scarcity {
public:
    explicit Scarcity(int free)
    {
        for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(fd);
        for (int i = 0; i < free && !m_taken.empty(); ++i) {
            close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~Scarcity()
    {
        for (int fd : m_taken)
            close(fd);
    }
    Scarcity(const Scarcity &) = delete;
    Scarcity &operator=(const Scarcity &) = delete;

private:
    std::vector<int> m_taken;
};

char g_home[] = "/tmp/rvk10-descriptors-XXXXXX";

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return std::remove(path);
}

}

int main()
{
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks a dynamic type by reading the object through a pipe of its own: with no
    // descriptor left every such check fails, on valid objects too.
    std::fprintf(stderr, "skipped: the sanitizer runtime needs descriptors of its own\n");
    return 77;
#endif
    setlocale(LC_ALL, "C.UTF-8");
    const char *port = std::getenv("RVK10_EMULATOR_PORT");
    if (!port || !mkdtemp(g_home)) {
        std::fprintf(stderr, "no emulator port or no home folder\n");
        return 1;
    }
    setenv("RVK10_HOME", g_home, 1);
    wchar_t settings[256];
    std::swprintf(settings, 256, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %s}", port);

    // A soft limit a little above what the program holds now (the hard one stays).
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t original = limit.rlim_cur;
    limit.rlim_cur = 256;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::perror("setrlimit");
        return 1;
    }

    int failedOpens = 0;
    for (int k = 0; k <= 12; ++k) {
        void *handle = nullptr;
        std::optional<Scarcity> scarcity(std::in_place, k);
        const int created = librvk_create(&handle);
        if (created != 0 || !handle) {
            scarcity.reset();
            std::fprintf(stderr, "%d free descriptors: no handle\n", k);
            check(librvk_create(&handle) == 0 && handle, k, "a handle is made once descriptors are free");
            if (!handle)
                continue;
            scarcity.emplace(k);
        }
        check(librvk_set_settings(handle, settings) == 0, k, "settings need no descriptor");
        const int opened = librvk_open(handle);
        int sold = -1;
        if (opened != 0) {
            ++failedOpens;
            check(librvk_error_code(handle) != 0, k, "a failed open names its error");
            check(librvk_is_opened(handle) == 0, k, "a failed open leaves the handle closed");
        } else {
            sold = sale(handle);
            if (sold != 0) {
                check(librvk_error_code(handle) != 0, k, "a failed sale names its error");
            }
        }
        wchar_t text[256];
        librvk_error_description(handle, text, 256);
        std::fprintf(stderr, "%d free descriptors: open %d, sale %d: %d %ls\n", k, opened, sold, librvk_error_code(handle), text);
        librvk_close(handle);

        // Descriptors again: the same handle opens and sells.
        scarcity.reset();
        librvk_reset_error(handle);
        check(librvk_open(handle) == 0, k, "the handle opens once descriptors are free");
        librvk_cancel_receipt(handle);
        check(sale(handle) == 0, k, "the handle sells once descriptors are free");
        check(librvk_close(handle) == 0, k, "close");
        librvk_destroy(&handle);
    }
    check(failedOpens > 0, -1, "an open without descriptors failed");
    limit.rlim_cur = original;
    setrlimit(RLIMIT_NOFILE, &limit);
    nftw(g_home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return g_failures ? 1 : 0;
}
