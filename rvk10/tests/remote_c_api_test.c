/*
 * A register reached through a remote driver server (setting RemoteServerAddr) and through the
 * register's own driver service (model 99999), from a C program through the C interface: the
 * stand-in of tools/ serves the register emulator through the library (with_standin.py).
 * Argument: "rpc" or "service".
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "remote_c_test_support.h"

static void position(void *handle, const wchar_t *name, double price, double quantity, int tax)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, name);
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, price);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, quantity);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, tax);
    CHECK_OK(handle, librvk_registration(handle));
}

static void dayThroughTheServer(void *handle)
{
    wchar_t serial[64] = {0};
    READ_SERIAL_NUMBER(handle, serial, 64);
    CHECK(wcslen(serial) > 0);

    librvk_set_param_str(handle, 1021, L"Кассир Петрова");
    CHECK_OK(handle, librvk_operator_login(handle));
    CHECK_OK(handle, librvk_open_shift(handle));

    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    CHECK_OK(handle, librvk_open_receipt(handle));
    position(handle, L"Борщ", 320.00, 1, LIBRVK_TAX_VAT20);
    position(handle, L"Морс", 90.50, 2, LIBRVK_TAX_VAT10);
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 600.00);
    CHECK_OK(handle, librvk_payment(handle));
    CHECK_OK(handle, librvk_close_receipt(handle));

    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X);
    CHECK_OK(handle, librvk_report(handle));
    /* A report the register does not have: the server's refusal with its code. */
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_HOURS);
    CHECK(librvk_report(handle) == -1);
    CHECK(librvk_error_code(handle) == LIBRVK_ERROR_NOT_SUPPORTED);
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
    CHECK_OK(handle, librvk_report(handle));
}

int main(int argc, char **argv)
{
    char home[] = "/tmp/rvk10-remote-c-XXXXXX";
    const int rpc = remoteServerAsked(argc, argv);
    void *handle;
    makeHome(home);
    handle = openThroughStandin(rpc);
    if (!handle)
        return 1;
    CHECK(librvk_is_opened(handle) == 1);
    if (librvk_is_opened(handle) == 1)
        dayThroughTheServer(handle);
    CHECK_OK(handle, librvk_close(handle));
    if (rpc) {
        /* The server's information on a channel of its own while the handle is closed. */
        wchar_t os[64] = {0}, driver[64] = {0};
        CHECK_OK(handle, librvk_get_remote_server_info(handle));
        librvk_get_param_str(handle, LIBRVK_PARAM_RPC_SERVER_OS, os, 64);
        librvk_get_param_str(handle, LIBRVK_PARAM_RPC_DRIVER_VERSION, driver, 64);
        CHECK(wcslen(os) > 0);
        CHECK(wcslen(driver) > 0);
        CHECK(librvk_is_opened(handle) == 0);
    }
    librvk_destroy(&handle);
    removeHome(home);
    printf("%s: %d failures\n", rpc ? "rpc" : "service", failures);
    return failures == 0 ? 0 : 1;
}
