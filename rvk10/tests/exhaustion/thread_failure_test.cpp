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
#include <pthread.h>

#include <atomic>

#include "exhaustion_run.h"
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

}

int main()
{
    ExhaustionRun run;
    wchar_t settings[256];
    if (!run.start(settings))
        return 1;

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
        const int sold = cashSale(handle);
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
        const int sold = cashSale(handle);
        if (sold != 0)
            showError(handle, "a sale with threads again");
        check(sold == 0, "the handle sells once threads can be had");
        check(librvk_close(handle) == 0, "close");
    }
    librvk_destroy(&handle);
    return g_failures ? 1 : 0;
}
