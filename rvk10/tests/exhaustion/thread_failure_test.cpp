// The C interface when no thread can be started: this program's pthread_create (the one the
// library's std::thread reaches too) refuses with EAGAIN while the test says so. A handle
// opened on the register emulator beside the test (RVK10_EMULATOR_PORT) then either works or
// fails with an error on the handle; nothing terminates, every call returns, and once threads
// can be had again the same handle opens and sells.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <dlfcn.h>
#include <ftw.h>
#include <locale.h>
#include <pthread.h>

#include <atomic>

#include "librvk10.h"

namespace {

std::atomic<bool> g_refuse{false};
std::atomic<int> g_refused{0};

using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*body)(void *), void *argument)
{
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_refuse) {
        ++g_refused;
        return EAGAIN;
    }
    return next(thread, attributes, body, argument);
}

namespace {

int g_failures = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        ++g_failures;
    }
}

void showError(void *handle, const char *call)
{
    wchar_t text[256];
    librvk_error_description(handle, text, 256);
    std::fprintf(stderr, "%s: %d %ls\n", call, librvk_error_code(handle), text);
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

char g_home[] = "/tmp/rvk10-threads-XXXXXX";

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return std::remove(path);
}

}

int main()
{
    setlocale(LC_ALL, "C.UTF-8");
    const char *port = std::getenv("RVK10_EMULATOR_PORT");
    if (!port || !mkdtemp(g_home)) {
        std::fprintf(stderr, "no emulator port or no home folder\n");
        return 1;
    }
    setenv("RVK10_HOME", g_home, 1);
    wchar_t settings[256];
    std::swprintf(settings, 256, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %s}", port);

    // No thread from the first call on: the logger's, the link's and the device log's.
    g_refuse = true;
    void *handle = nullptr;
    check(librvk_create(&handle) == 0 && handle, "a handle is made without threads");
    check(librvk_set_settings(handle, settings) == 0, "settings are taken without threads");
    const int opened = librvk_open(handle);
    if (opened != 0) {
        showError(handle, "librvk_open without threads");
        check(librvk_error_code(handle) != 0, "a failed open names its error");
        check(librvk_is_opened(handle) == 0, "a failed open leaves the handle closed");
    } else {
        const int sold = sale(handle);
        if (sold != 0) {
            showError(handle, "a sale without threads");
            check(librvk_error_code(handle) != 0, "a failed sale names its error");
            librvk_cancel_receipt(handle);
        }
        check(librvk_close(handle) == 0, "close without threads");
    }
    std::fprintf(stderr, "%d thread starts refused\n", g_refused.load());
    check(g_refused > 0, "the library asked for a thread");

    // Threads again: the same handle opens and sells.
    g_refuse = false;
    librvk_reset_error(handle);
    if (librvk_open(handle) != 0)
        showError(handle, "librvk_open with threads again");
    check(librvk_is_opened(handle) == 1, "the handle opens once threads can be had");
    if (librvk_is_opened(handle) == 1) {
        const int sold = sale(handle);
        if (sold != 0)
            showError(handle, "a sale with threads again");
        check(sold == 0, "the handle sells once threads can be had");
        check(librvk_close(handle) == 0, "close");
    }
    librvk_destroy(&handle);
    nftw(g_home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return g_failures ? 1 : 0;
}
