/*
 * A register behind the remote driver server ("rpc") or behind its own driver service
 * ("service"), from a C program through the C interface: the server runs a receipt's close on
 * the register and drops the connection before it answers. The call never sends the close
 * again; it returns the register's result when the server still has it (the driver service
 * keeps the last one), else error 2 with a text saying the outcome is unknown; the register
 * holds exactly one receipt either way, and the handle goes on working. Behind the remote
 * driver server also a close that the server takes and never answers, though it answers every
 * ping: the call ends at the request's limit the same way, the close never sent again. The
 * stand-in of tools/ serves the register emulator through the library (with_standin.py).
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"
#include "remote_c_test_support.h"

static char answer[1 << 18];

/* A receipt of one borscht paid in cash, open up to its close. */
static void receiptUpToItsClose(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    CHECK_OK(handle, librvk_open_receipt(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 320.00);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 1);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    CHECK_OK(handle, librvk_registration(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 320.00);
    CHECK_OK(handle, librvk_payment(handle));
}

/* The close reached the server once, and the register holds one receipt more than `before`. */
static void closedOnce(int rpc, int before)
{
    CHECK(receiptsOnTheRegister() == before + 1);
    controlLines("RVK10_STANDIN_CONTROL", rpc ? "packets" : "requests", answer, sizeof answer);
    if (occurrences(answer, "\"librvk_close_receipt\"") != 1) {
        fprintf(stderr, "the close went to the server %d times\n", occurrences(answer, "\"librvk_close_receipt\""));
        ++failures;
    }
}

int main(int argc, char **argv)
{
    const int rpc = remoteServerAsked(argc, argv);
    wchar_t text[256];
    void *handle;
    int before;
    makeHome(home);
    if (!getenv("RVK10_STANDIN_CONTROL")) {
        fprintf(stderr, "RVK10_STANDIN_CONTROL is not set\n");
        return 1;
    }
    handle = openThroughStandin(rpc);
    if (!handle)
        return 1;
    librvk_set_param_str(handle, 1021, L"Кассир Петрова");
    CHECK_OK(handle, librvk_operator_login(handle));
    CHECK_OK(handle, librvk_open_shift(handle));

    receiptUpToItsClose(handle);
    before = receiptsOnTheRegister();
    controlLines("RVK10_STANDIN_CONTROL", "clear", answer, sizeof answer);
    controlLines("RVK10_STANDIN_CONTROL", rpc ? "fault close request" : "fault close", answer, sizeof answer);
    CHECK(strncmp(answer, "OK", 2) == 0);
    if (rpc) {
        CHECK(librvk_close_receipt(handle) == -1);
        expectError(handle, LIBRVK_ERROR_NO_CONNECTION,
                    L"Связь с сервером удалённого подключения прервалась во время запроса: результат операции на ККТ "
                    L"неизвестен");
    } else {
        CHECK_OK(handle, librvk_close_receipt(handle));
    }
    closedOnce(rpc, before);

    if (rpc) {
        receiptUpToItsClose(handle);
        before = receiptsOnTheRegister();
        controlLines("RVK10_STANDIN_CONTROL", "clear", answer, sizeof answer);
        controlLines("RVK10_STANDIN_CONTROL", "fault drop request", answer, sizeof answer);
        CHECK(strncmp(answer, "OK", 2) == 0);
        CHECK(librvk_close_receipt(handle) == -1);
        expectError(handle, LIBRVK_ERROR_NO_CONNECTION,
                    L"Связь с сервером удалённого подключения прервалась во время запроса: результат операции на ККТ "
                    L"неизвестен");
        closedOnce(rpc, before);
    }

    /* The handle works on: the register's state through the server. */
    text[0] = 0;
    READ_SERIAL_NUMBER(handle, text, 256);
    CHECK(wcslen(text) > 0);
    return closeRegister(handle);
}
