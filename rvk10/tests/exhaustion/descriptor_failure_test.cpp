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
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "exhaustion_run.h"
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

}

int main()
{
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks a dynamic type by reading the object through a pipe of its own: with no
    // descriptor left every such check fails, on valid objects too.
    std::fprintf(stderr, "skipped: the sanitizer runtime needs descriptors of its own\n");
    return 77;
#endif
    ExhaustionRun run;
    wchar_t settings[256];
    if (!run.start(settings))
        return 1;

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
            sold = cashSale(handle);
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
        check(cashSale(handle) == 0, k, "the handle sells once descriptors are free");
        check(librvk_close(handle) == 0, k, "close");
        librvk_destroy(&handle);
    }
    check(failedOpens > 0, -1, "an open without descriptors failed");
    limit.rlim_cur = original;
    setrlimit(RLIMIT_NOFILE, &limit);
    return g_failures ? 1 : 0;
}
