/*
 * A protocol 5.0 register whose answer frames come doubled on the wire, from a C program
 * through the C interface: the fault proxy of tools/ (reply framing orbek50, with_proxy.py)
 * passes one answer twice, so that the next command meets the answer of the one before. The
 * command waits on for its own answer: every call after the doubled answer succeeds with the
 * register's own data, and the register makes exactly the receipts asked for.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"

static char answer[1 << 18];

static void proxy(const char *command)
{
    controlLines("RVK10_PROXY_CONTROL", command, answer, sizeof answer);
    if (occurrences(answer, "OK") == 0) {
        fprintf(stderr, "proxy \"%s\": %s\n", command, answer);
        ++failures;
    }
}

/* The register's serial number through a status query. */
static void expectSerialNumber(void *handle, const wchar_t *serial)
{
    wchar_t text[64] = {0};
    READ_SERIAL_NUMBER(handle, text, 64);
    CHECK_TEXT(text, serial);
}

int main(void)
{
    void *handle;
    wchar_t serial[64] = {0};
    int before;
    makeHome(home);
    handle = openRegister(0);
    READ_SERIAL_NUMBER(handle, serial, 64);
    CHECK(wcslen(serial) > 0);
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    CHECK_OK(handle, librvk_operator_login(handle));
    CHECK_OK(handle, librvk_open_shift(handle));
    before = receiptsOnTheRegister();

    /* The answer of a status query doubled: the sale after it meets it first. */
    proxy("fault down double-reply once");
    expectSerialNumber(handle, serial);
    sellBorscht(handle, 1);
    CHECK(receiptsOnTheRegister() == before + 1);

    /* A doubled answer inside the sale: the commands after it go on. */
    proxy("fault down double-reply once");
    sellBorscht(handle, 2);
    CHECK(receiptsOnTheRegister() == before + 2);
    expectSerialNumber(handle, serial);
    return closeRegister(handle);
}
