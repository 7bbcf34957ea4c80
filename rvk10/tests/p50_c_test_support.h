/*
 * What the C programs that drive a protocol 5.0 register emulator share: a line to the
 * emulator's control port (RVK10_EMULATOR_CONTROL), the expected error of a call, and the
 * register opened with automatic model detection over TCP (RVK10_EMULATOR_PORT) or the
 * emulator's terminal (RVK10_EMULATOR_PTY).
 */
#ifndef RVK10_P50_C_TEST_SUPPORT_H
#define RVK10_P50_C_TEST_SUPPORT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <wchar.h>

#include "c_test_support.h"
#include "librvk10.h"

/* A connection to the loopback port named by the environment variable, `command` and its newline
 * sent on it, reads timed out after 10 s; -1 when the variable is not set or the port does not
 * take the line. */
static int sendControlLine(const char *portVariable, const char *command)
{
    const char *port = getenv(portVariable);
    struct sockaddr_in address;
    struct timeval wait = {10, 0};
    int fd = port ? socket(AF_INET, SOCK_STREAM, 0) : -1;
    if (fd < 0)
        return -1;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0
        || write(fd, command, strlen(command)) != (ssize_t)strlen(command) || write(fd, "\n", 1) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

/* One line to the emulator's control port; its first answer line goes into answer (empty when
 * the port does not answer). */
static void controlAnswer(const char *command, char *answer, size_t size)
{
    size_t length = 0;
    int fd = sendControlLine("RVK10_EMULATOR_CONTROL", command);
    answer[0] = 0;
    if (fd < 0)
        return;
    while (length < size - 1 && memchr(answer, '\n', length) == NULL) {
        ssize_t got = read(fd, answer + length, size - 1 - length);
        if (got <= 0)
            break;
        length += (size_t)got;
        answer[length] = 0;
    }
    close(fd);
}

/* One command to the control port of a stand-in or the fault proxy (named by the environment
 * variable): the lines it answers, up to its closing "OK" or "ERR" line, into text (empty when
 * the port does not answer). */
static inline void controlLines(const char *portVariable, const char *command, char *text, size_t size)
{
    size_t length = 0;
    int fd;
    CHECK(getenv(portVariable) != NULL);
    fd = sendControlLine(portVariable, command);
    text[0] = 0;
    if (fd < 0)
        return;
    while (length < size - 1) {
        const char *last;
        ssize_t got = read(fd, text + length, size - 1 - length);
        if (got <= 0)
            break;
        length += (size_t)got;
        text[length] = 0;
        if (text[length - 1] != '\n')
            continue;
        last = length >= 2 ? (const char *)memrchr(text, '\n', length - 1) : NULL;
        last = last ? last + 1 : text;
        if (strncmp(last, "OK", 2) == 0 || strncmp(last, "ERR", 3) == 0)
            break;
    }
    close(fd);
}

/* How often `word` stands in `text`. */
static inline int occurrences(const char *text, const char *word)
{
    int count = 0;
    for (const char *at = strstr(text, word); at; at = strstr(at + 1, word))
        ++count;
    return count;
}

/* The receipts the emulated register made so far ("receipts" of its control). */
static inline int receiptsOnTheRegister(void)
{
    static char receipts[1 << 18];
    controlAnswer("receipts", receipts, sizeof receipts);
    CHECK(strncmp(receipts, "OK", 2) == 0);
    return occurrences(receipts, "\"kind\"");
}

/* One line to the emulator's control port; its answer must start with "OK". */
static inline void control(const char *command)
{
    char answer[256];
    CHECK(getenv("RVK10_EMULATOR_CONTROL") != NULL);
    controlAnswer(command, answer, sizeof answer);
    if (strncmp(answer, "OK", 2) != 0) {
        fprintf(stderr, "control \"%s\": %s\n", command, answer);
        ++failures;
    }
}

/* The handle's last error is `code` (and, when given, its description); a failure names the
 * caller's line and the error there was. */
#define expectError(handle, code, description) expectErrorAt(__FILE__, __LINE__, (handle), (code), (description))

static inline void expectErrorAt(const char *file, int line, void *handle, int code, const wchar_t *description)
{
    wchar_t text[256];
    librvk_error_description(handle, text, 256);
    if (librvk_error_code(handle) != code) {
        fprintf(stderr, "%s:%d: error %d (\"%ls\"), not %d\n", file, line, librvk_error_code(handle), text, code);
        ++failures;
    }
    if (description && wcscmp(text, description) != 0) {
        fprintf(stderr, "error %d: \"%ls\" is not \"%ls\"\n", librvk_error_code(handle), text, description);
        ++failures;
    }
}

/* One JSON task that must succeed; its answer goes into answer (size characters, empty when the
 * task fails). */
static inline void runJsonTask(void *handle, const wchar_t *task, wchar_t *answer, size_t size)
{
    wchar_t text[512];
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, task);
    answer[0] = 0;
    if (librvk_process_json(handle) != 0) {
        librvk_error_description(handle, text, 512);
        fprintf(stderr, "task %.60ls failed: %d %ls\n", task, librvk_error_code(handle), text);
        ++failures;
        return;
    }
    librvk_get_param_str(handle, LIBRVK_PARAM_JSON_DATA, answer, (int)size);
}

static char home[] = "/tmp/rvk10-p50-c-XXXXXX";

/* The register over the emulator's terminal (serial) or over TCP, with the given extra settings
 * (pairs of key and value ended by NULL; NULL for none). */
static void *openRegisterWith(int serial, const wchar_t *const *extra)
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
    for (; extra && extra[0]; extra += 2)
        librvk_set_single_setting(handle, extra[0], extra[1]);
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK_OK(handle, librvk_open(handle));
    return handle;
}

static inline void *openRegister(int serial)
{
    return openRegisterWith(serial, NULL);
}

/* Closes and destroys the register's handle. */
static void closeHandle(void *handle)
{
    if (librvk_is_opened(handle) == 1)
        CHECK(librvk_close(handle) == 0);
    librvk_destroy(&handle);
}

/* A JSON sale of two teas at 50.00, 60.00 of it by card and 40.00 in cash. */
#define P50_JSON_TEA_SALE                                                                                  \
    L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"items\": [{\"type\": \"position\", \"name\": \"Чай\", " \
    L"\"price\": 50, \"quantity\": 2, \"amount\": 100, \"tax\": {\"type\": \"vat20\"}}], "                    \
    L"\"payments\": [{\"type\": \"electronically\", \"sum\": 60}, {\"type\": \"cash\", \"sum\": 40}]}"

/* A cash sale of borscht at 250.00 by the cashier Иванова, paid exactly. */
static inline void sellBorscht(void *handle, double quantity)
{
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    CHECK_OK(handle, librvk_open_receipt(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 250.00);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, quantity);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    CHECK_OK(handle, librvk_registration(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 250.00 * quantity);
    CHECK_OK(handle, librvk_payment(handle));
    CHECK_OK(handle, librvk_close_receipt(handle));
}

/* Closes and destroys the register's handle, removes the home folder and gives the exit code. */
static inline int closeRegister(void *handle)
{
    closeHandle(handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}

#endif
