/*
 * The fiscal storage of a protocol 5.0 register read through the C interface, as a C program
 * reads it: the emulator's own storage and registration (no answer rows), so that each query
 * shows its worked answer: state and identity, format versions, validity, free memory, errors,
 * the registration and one of its attributes, the documents and totals after a sale, a storage
 * failure and a data type without a query.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

static void query(void *handle, int type)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, (unsigned)type);
    CHECK_OK(handle, librvk_fn_query_data(handle));
}

static void stateAndIdentity(void *handle)
{
    wchar_t text[256];
    query(handle, LIBRVK_FNDT_FN_INFO);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_STATE) == 3);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_FLAGS) == 0);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_FN_CRITICAL_ERROR) == 0);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_TYPE) == LIBRVK_FNT_RELEASE);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, text, 256) > 0);
    CHECK_TEXT(text, L"9999078900012345");
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_FN_EXECUTION, text, 256) > 0);
    CHECK_TEXT(text, L"FN-EMU-M");
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI) == 1);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_FN_KEYS_UPDATER_SERVER_URI, text, 256) > 0);
    CHECK_TEXT(text, L"http://127.0.0.1:0");

    query(handle, LIBRVK_FNDT_FFD_VERSIONS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FFD_VERSION) == LIBRVK_FFD_1_2);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_MAX_FFD_VERSION) == LIBRVK_FFD_1_2);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION) == LIBRVK_FFD_1_0_5);
    /* the register switched to format 1.1 reports it as its current version; the driver keeps
     * the versions of an open handle until a registration, so it reads them again once reopened */
    control("ffd 3");
    librvk_close(handle);
    CHECK(librvk_open(handle) == 0);
    query(handle, LIBRVK_FNDT_FFD_VERSIONS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FFD_VERSION) == LIBRVK_FFD_1_1);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION) == LIBRVK_FFD_1_2);
    control("ffd 4");
    librvk_close(handle);
    CHECK(librvk_open(handle) == 0);
}

static void validityAndMemory(void *handle)
{
    const time_t now = time(NULL);
    struct tm today;
    gmtime_r(&now, &today);
    query(handle, LIBRVK_FNDT_VALIDITY);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_REGISTRATIONS_REMAIN) == 29);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_REGISTRATIONS_COUNT) == 1);

    /* the storage is valid for 500 days from the emulator's start */
    librvk_set_param_datetime(handle, LIBRVK_PARAM_DATE_TIME, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0,
                              0, 0);
    query(handle, LIBRVK_FNDT_VALIDITY_DAYS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_DAYS_REMAIN) >= 499 &&
          librvk_get_param_int(handle, LIBRVK_PARAM_FN_DAYS_REMAIN) <= 501);

    /* 42 documents kept of 60000 */
    query(handle, LIBRVK_FNDT_FREE_MEMORY);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENTS_COUNT) == 59958);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FREE_MEMORY) == 4096);

    query(handle, LIBRVK_FNDT_ERRORS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_NETWORK_ERROR) == 0);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_ERROR) == 0);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY) == 1);
}

static void registration(void *handle)
{
    wchar_t text[256];
    unsigned char bytes[64];
    query(handle, LIBRVK_FNDT_LAST_REGISTRATION);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_REGISTRATIONS_COUNT) == 1);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER) == 1);

    query(handle, LIBRVK_FNDT_REG_INFO);
    CHECK(librvk_get_param_str(handle, 1037, text, 256) > 0);
    CHECK_TEXT(text, L"0000000001012345");
    CHECK(librvk_get_param_str(handle, 1048, text, 256) > 0);
    CHECK_TEXT(text, L"VELMORA KITCHEN");
    CHECK(librvk_get_param_str(handle, 1017, text, 256) > 0);
    CHECK_TEXT(text, L"7704211201");
    CHECK(librvk_get_param_int(handle, 1062) == 1);
    CHECK(librvk_get_param_int(handle, 1209) == LIBRVK_FFD_1_2);
    CHECK(librvk_get_param_bool(handle, 1001) == 0);

    librvk_set_param_int(handle, LIBRVK_PARAM_REGISTRATION_NUMBER, 1);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAG_NUMBER, 1009);
    query(handle, LIBRVK_FNDT_REGISTRATION_TLV);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, sizeof bytes) == 6 &&
          memcmp(bytes, "MOSCOW", 6) == 0);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_TAG_TYPE) == LIBRVK_TAG_TYPE_STRING);
}

/* A sale of 500.00 in cash in a new shift: the storage's last receipt, the document itself and
 * the shift's totals tell it. */
static void documentsAfterASale(void *handle)
{
    unsigned number;
    wchar_t text[64];
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    CHECK_OK(handle, librvk_open_shift(handle));
    sellBorscht(handle, 2);

    query(handle, LIBRVK_FNDT_LAST_DOCUMENT);
    number = librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
    CHECK(number > 42);
    query(handle, LIBRVK_FNDT_LAST_RECEIPT);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER) == number);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE) == LIBRVK_RT_SELL);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_RECEIPT_SUM) == 500.00);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_FISCAL_SIGN, text, 64) == 11);

    librvk_set_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER, number);
    query(handle, LIBRVK_FNDT_DOCUMENT_BY_NUMBER);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_FN_DOCUMENT_TYPE) == 3);
    CHECK(librvk_get_param_int(handle, 1054) == 1);
    CHECK(librvk_get_param_double(handle, 1020) == 500.00);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_HAS_ADDITIONAL_DATA) == 1);
    CHECK(librvk_get_param_double(handle, 1031) == 500.00);

    query(handle, LIBRVK_FNDT_SHIFT);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_NUMBER) == 1);
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_COUNTERS_TYPE, LIBRVK_FNCT_SHIFT);
    query(handle, LIBRVK_FNDT_TOTALS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPTS_COUNT) == 1);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_RECEIPTS_SUM) == 500.00);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_PAYMENTS_SUM_CASH) == 500.00);

    /* one document waits for the data operator */
    control("storage unsent 1");
    query(handle, LIBRVK_FNDT_OFD_EXCHANGE_STATUS);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENTS_COUNT) == 1);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER) == number);
}

static void storageRefusals(void *handle)
{
    /* the storage refuses in this state; the register's code becomes the driver's */
    control("fn-error 3432");
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_FN_INFO);
    CHECK(librvk_fn_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_FN_INVALID_STATE, NULL);

    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, 26);
    CHECK(librvk_fn_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, NULL);

    CHECK(librvk_fn_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_REQUIRED_PARAM, NULL);
}

int main(void)
{
    void *handle;
    makeHome(home);
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1) {
        stateAndIdentity(handle);
        validityAndMemory(handle);
        registration(handle);
        documentsAfterASale(handle);
        storageRefusals(handle);
    }
    return closeRegister(handle);
}
