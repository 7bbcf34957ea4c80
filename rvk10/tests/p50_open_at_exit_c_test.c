/*
 * A program that ends while a handle's open still detects its register, from a C program
 * through the C interface: a terminal that quits while its register is being detected. The
 * program loads the library as the terminal does (dlopen, the file given as its argument). The
 * register is a loopback listener of the program's own that takes the probe and never answers,
 * so the open waits for the probe's answer on its own thread when main returns. Only after the
 * process has run the destructors of the library's static objects (and of the libraries it
 * brought: an exit handler of the program set before the library was loaded runs after them)
 * is the probe's connection dropped: the open then ends with its error on its
 * thread, which asks the handle what a terminal's driver asks after an open (whether it is
 * open, its error) and closes it, all writing log lines as the process ends; the process ends
 * cleanly, never aborted on something the library had let go. Whatever it waits for, it waits
 * at most SAFETY_SECONDS in all, and then fails saying what never came.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wchar.h>

#include "c_test_support.h"
#include "librvk10.h"

/* The bytes of the probe an Orbek open sends first (a protocol 5.0 frame and the older
 * protocol's abort packet). */
enum { PROBE_SIZE = 19 };

/* The library's entries, resolved once it is loaded. */
static int (*create)(void **);
static void (*setSetting)(void *, const wchar_t *, const wchar_t *);
static int (*applySettings)(void *);
static int (*openDevice)(void *);
static int (*isOpened)(void *);
static int (*errorCode)(void *);
static int (*errorDescription)(void *, wchar_t *, int);
static int (*closeDevice)(void *);

/* Loads the library and resolves the entries; whether all were found. */
static int loadLibrary(const char *file)
{
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 0;
    }
    *(void **)&create = dlsym(library, "librvk_create");
    *(void **)&setSetting = dlsym(library, "librvk_set_single_setting");
    *(void **)&applySettings = dlsym(library, "librvk_apply_single_settings");
    *(void **)&openDevice = dlsym(library, "librvk_open");
    *(void **)&isOpened = dlsym(library, "librvk_is_opened");
    *(void **)&errorCode = dlsym(library, "librvk_error_code");
    *(void **)&errorDescription = dlsym(library, "librvk_error_description");
    *(void **)&closeDevice = dlsym(library, "librvk_close");
    return create && setSetting && applySettings && openDevice && isOpened && errorCode && errorDescription
           && closeDevice;
}

/* The program's own deadline, a safety net far beyond what any wait here takes: a library that
 * never sends its probe, never lets the process's exit handlers run, or never ends its open
 * fails the test with what it was waiting for, not only by the test runner's time limit. */
#define SAFETY_SECONDS 120
#define TEXT_OF(value) #value
#define NUMBER_TEXT(value) TEXT_OF(value)

/* What the program waits for, each with the line it fails with when the deadline passes. */
enum Wait { WAIT_CONNECTION, WAIT_PROBE, WAIT_EXIT_HANDLERS, WAIT_OPEN_END };
#define DEADLINE_PASSED                                                                                    \
    "open at exit: no end within the safety deadline of " NUMBER_TEXT(SAFETY_SECONDS) " s, waiting for "
static const char *const deadlineLines[] = {
    [WAIT_CONNECTION] = DEADLINE_PASSED "the open's connection to the loopback register\n",
    [WAIT_PROBE] = DEADLINE_PASSED "the open's probe on its connection\n",
    [WAIT_EXIT_HANDLERS] = DEADLINE_PASSED "the process's exit handlers (the library's static objects' destructors) to "
                                           "reach the program's last one, while the open waits for its answer\n",
    [WAIT_OPEN_END] = DEADLINE_PASSED "the open to end once its connection was dropped\n",
};
static volatile sig_atomic_t waiting = WAIT_CONNECTION;

static void deadlinePassed(int signal)
{
    const char *line = deadlineLines[waiting];
    const ssize_t written = write(STDERR_FILENO, line, strlen(line));
    (void)signal;
    (void)written;
    _exit(1);
}

/* From now on the program has SAFETY_SECONDS to end; whether the deadline is set. */
static int setDeadline(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = deadlinePassed;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, NULL) != 0)
        return 0;
    alarm(SAFETY_SECONDS);
    return 1;
}

static char home[] = "/tmp/rvk10-open-at-exit-c-XXXXXX";
static void *handle;
static int listener = -1;
static int probed = -1;
static pthread_t opener;
static atomic_int opening = 0;
static int opened = 0;
static int stillOpen = -1;
static int error = 0;
static int closed = -1;

/* The open and what a terminal's driver does after it, on the opener's thread. */
static void *openHandle(void *unused)
{
    wchar_t text[256];
    (void)unused;
    opened = openDevice(handle);
    stillOpen = isOpened(handle);
    error = errorCode(handle);
    errorDescription(handle, text, 256);
    closed = closeDevice(handle);
    return NULL;
}

/* A listener on 127.0.0.1 and its port (0 when none could be made). */
static int listenOnLoopback(void)
{
    struct sockaddr_in address = {0};
    socklen_t size = sizeof address;
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, (struct sockaddr *)&address, sizeof address) != 0 || listen(listener, 4) != 0
        || getsockname(listener, (struct sockaddr *)&address, &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

/* Reads the whole probe from the open's connection; whether it came. */
static int probeCame(int connection)
{
    unsigned char probe[PROBE_SIZE];
    size_t got = 0;
    while (got < sizeof probe) {
        const ssize_t read = recv(connection, probe + got, sizeof probe - got, 0);
        if (read <= 0)
            return 0;
        got += (size_t)read;
    }
    return probe[0] == 0x24;
}

/* Runs after the destructors of the library's static objects and of the libraries it brought:
 * the open, still waiting for the probe's answer, ends now. */
static void endTheOpenAsTheProcessEnds(void)
{
    if (!atomic_load(&opening))
        return;
    waiting = WAIT_OPEN_END;
    close(probed);
    close(listener);
    CHECK(pthread_join(opener, NULL) == 0);
    CHECK(opened == -1);
    CHECK(stillOpen == 0);
    CHECK(error != 0);
    CHECK(closed == 0);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    else
        printf("the open detecting its register ended with the process\n");
    fflush(stdout);
    fflush(stderr);
    _exit(failures ? 1 : 0);
}

int main(int argc, char **argv)
{
    wchar_t text[16];
    const int port = listenOnLoopback();
    makeHome(home);
    if (!setDeadline()) {
        fprintf(stderr, "no safety deadline could be set\n");
        return 1;
    }
    if (!port) {
        fprintf(stderr, "no listener on 127.0.0.1\n");
        return 1;
    }
    /* Before the library is loaded: the handler runs after the exit handlers it brings. */
    if (argc < 2 || atexit(endTheOpenAsTheProcessEnds) != 0 || !loadLibrary(argv[1])) {
        fprintf(stderr, "usage: %s LIBRARY (the library could not be loaded)\n", argv[0]);
        return 1;
    }
    CHECK(create(&handle) == 0);
    swprintf(text, 16, L"%d", port);
    setSetting(handle, LIBRVK_SETTING_MODEL, L"500");
    setSetting(handle, LIBRVK_SETTING_PORT, L"2");
    setSetting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
    setSetting(handle, LIBRVK_SETTING_IPPORT, text);
    CHECK(applySettings(handle) == 0);
    if (failures || pthread_create(&opener, NULL, openHandle, NULL) != 0) {
        fprintf(stderr, "the open did not start\n");
        return 1;
    }
    atomic_store(&opening, 1);
    probed = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
    waiting = WAIT_PROBE;
    if (probed < 0 || !probeCame(probed)) {
        fprintf(stderr, "the open sent no probe\n");
        ++failures;
    }
    /* The open now waits for the probe's answer: the program ends under it. */
    waiting = WAIT_EXIT_HANDLERS;
    return 0;
}
