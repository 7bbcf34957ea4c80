/*
 * What the C programs that drive a protocol 5.0 register emulator share: a call that must
 * succeed, a line to the emulator's control port (RVK10_EMULATOR_CONTROL), the expected error of
 * a call, and the register opened with automatic model detection over TCP (RVK10_EMULATOR_PORT)
 * or the emulator's terminal (RVK10_EMULATOR_PTY).
 */
#ifndef RVK10_P50_C_TEST_SUPPORT_H
#define RVK10_P50_C_TEST_SUPPORT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wchar.h>

#include "c_test_support.h"
#include "librvk10.h"

/* A call that must succeed; on failure the handle's error is shown. */
#define CHECK_OK(handle, call)                                                                                         \
    do {                                                                                                               \
        if ((call) != 0) {                                                                                             \
            wchar_t text_[256];                                                                                        \
            librvk_error_description((handle), text_, 256);                                                            \
            fprintf(stderr, "%s:%d: %s failed: %d %ls\n", __FILE__, __LINE__, #call, librvk_error_code(handle),        \
                    text_);                                                                                            \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* One line to the emulator's control port; its answer must start with "OK". */
static void control(const char *command)
{
    const char *port = getenv("RVK10_EMULATOR_CONTROL");
    struct sockaddr_in address;
    char answer[256] = {0};
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    CHECK(port != NULL && fd >= 0);
    if (port == NULL || fd < 0)
        return;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&address, sizeof address) == 0) {
        size_t length = 0;
        CHECK(write(fd, command, strlen(command)) == (ssize_t)strlen(command) && write(fd, "\n", 1) == 1);
        while (length < sizeof answer - 1 && strchr(answer, '\n') == NULL) {
            ssize_t got = read(fd, answer + length, sizeof answer - 1 - length);
            if (got <= 0)
                break;
            length += (size_t)got;
        }
    }
    close(fd);
    if (strncmp(answer, "OK", 2) != 0) {
        fprintf(stderr, "control \"%s\": %s\n", command, answer);
        ++failures;
    }
}

static void expectError(void *handle, int code, const wchar_t *description)
{
    wchar_t text[256];
    CHECK(librvk_error_code(handle) == code);
    librvk_error_description(handle, text, 256);
    if (description && wcscmp(text, description) != 0) {
        fprintf(stderr, "error %d: \"%ls\" is not \"%ls\"\n", librvk_error_code(handle), text, description);
        ++failures;
    }
}

static char home[] = "/tmp/rvk10-p50-c-XXXXXX";

static void *openRegister(int serial)
{
    void *handle = NULL;
    wchar_t text[256];
    CHECK(librvk_create(&handle) == 0);
    librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"500");
    if (serial) {
        const char *pty = getenv("RVK10_EMULATOR_PTY");
        CHECK(pty != NULL);
        swprintf(text, 256, L"%s", pty ? pty : "");
        librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"0");
        librvk_set_single_setting(handle, LIBRVK_SETTING_COM_FILE, text);
        librvk_set_single_setting(handle, LIBRVK_SETTING_BAUDRATE, L"115200");
    } else {
        const char *port = getenv("RVK10_EMULATOR_PORT");
        CHECK(port != NULL);
        swprintf(text, 256, L"%s", port ? port : "0");
        librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"2");
        librvk_set_single_setting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
        librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, text);
    }
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK_OK(handle, librvk_open(handle));
    return handle;
}

/* Closes and destroys the register's handle, removes the home folder and gives the exit code. */
static int closeRegister(void *handle)
{
    if (librvk_is_opened(handle) == 1)
        CHECK(librvk_close(handle) == 0);
    librvk_destroy(&handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}

#endif
