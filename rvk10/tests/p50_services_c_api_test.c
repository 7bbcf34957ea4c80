/*
 * The device services of a protocol 5.0 register through the C interface, as a C program sees
 * them: the receipt size reported by the receipt calls, the record readers of the device, the
 * last document of the register's journal, and the placeholder answers of the fiscal storage
 * queries once the register works in non-fiscal mode (last: the status row stays for good).
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

/* A reading's identifier is a UUID: 8-4-4-4-12 hexadecimal digits. */
static int isUuidText(const wchar_t *text)
{
    if (wcslen(text) != 36)
        return 0;
    for (int i = 0; i < 36; ++i) {
        const int dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != L'-' : !iswxdigit((wint_t)text[i]))
            return 0;
    }
    return 1;
}

static void query(void *handle, int type)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, (unsigned)type);
    CHECK_OK(handle, librvk_fn_query_data(handle));
}

/* The size estimate a receipt call reports, after checking that its share is reported too. */
static unsigned receiptSize(void *handle, const char *step)
{
    const unsigned size = librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_SIZE);
    const unsigned percent = librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE);
    const unsigned expected = size * 100 / 30720 ? size * 100 / 30720 : 1;
    if (size == 0 || percent != expected) {
        fprintf(stderr, "%s: size %u, percentage %u\n", step, size, percent);
        ++failures;
    }
    return size;
}

/* One step of a receipt with the inputs the estimate counts; virtual: LIBRVK_PARAM_MODE given. */
static unsigned receiptStep(void *handle, int step, int virtual)
{
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    if (virtual)
        librvk_set_param_int(handle, LIBRVK_PARAM_MODE, 1);
    switch (step) {
    case 0:
        librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
        librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
        CHECK_OK(handle, librvk_open_receipt(handle));
        return receiptSize(handle, "open");
    case 1:
    case 2:
        librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
        librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 250.00);
        librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 2);
        librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
        CHECK_OK(handle, librvk_registration(handle));
        return receiptSize(handle, "item");
    default:
        librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ADD_INFO);
        librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 1000.00);
        librvk_set_param_int(handle, LIBRVK_PARAM_ELECTRONICALLY_PAYMENT_METHOD, 1);
        librvk_set_param_str(handle, LIBRVK_PARAM_ELECTRONICALLY_ID, L"TX1");
        CHECK_OK(handle, librvk_payment(handle));
        return virtual ? receiptSize(handle, "payment") : 0;
    }
}

/* A receipt replayed in virtual mode gets its size estimate without reaching the register; the
 * same receipt made for real reports the same sizes step by step. */
static void receiptSizes(void *handle)
{
    /* the growth of each step: the first item counts its tax entry (7), the second not; the
     * payment its block (4) once and a 3-byte sum */
    static const unsigned grows[] = {0, 54, 47, 27};
    unsigned sizes[4];
    unsigned size;
    int step;
    for (step = 0; step < 4; ++step) {
        sizes[step] = receiptStep(handle, step, 1);
        if (step && sizes[step] != sizes[step - 1] + grows[step]) {
            fprintf(stderr, "virtual step %d: %u after %u\n", step, sizes[step], sizes[step - 1]);
            ++failures;
        }
    }
    /* the opening counts the registration data and the cashier */
    CHECK(sizes[0] > 9 + 4 + 38 + 4 + 4 + 76 + 4 + 14 + 4);
    /* nothing reached the register: no receipt is open */
    CHECK(librvk_close_receipt(handle) == -1);
    expectError(handle, LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, NULL);

    for (step = 0; step < 3; ++step) {
        size = receiptStep(handle, step, 0);
        if (size != sizes[step]) {
            fprintf(stderr, "step %d: %u for real, %u virtual\n", step, size, sizes[step]);
            ++failures;
        }
    }
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 1000.00);
    CHECK_OK(handle, librvk_payment(handle));
    CHECK_OK(handle, librvk_close_receipt(handle));
    query(handle, LIBRVK_FNDT_LAST_RECEIPT);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_RECEIPT_SUM) == 1000.00);
}

/* One reading of records: its type and integer inputs (id 0 ends them; LIBRVK_PARAM_TAG_VALUE
 * gives the composite value below), the error its beginning ends with, how many records it
 * yields at least, and the emulator's missing command that makes it skipped. */
struct RecordsCase {
    const char *name;
    int type;
    unsigned inputs[3][2];
    int error;
    int records;
    const char *missing;
};

static void recordReadings(void *handle)
{
    /* tag 1262 "030" and tag 1263 "26.03.2022" inside one composite value */
    static const unsigned char composite[] = {0xEE, 0x04, 0x03, 0x00, '0', '3', '0', 0xEF, 0x04, 0x0A, 0x00,
                                              '2',  '6',  '.',  '0',  '3', '.', '2', '0',  '2',  '2'};
    static const struct RecordsCase cases[] = {
        {"the status command (the device's reader)",
         LIBRVK_RT_RUN_COMMAND,
         {{LIBRVK_PARAM_COMMAND_SUBSYSTEM, 195}, {LIBRVK_PARAM_COMMAND_GROUP, '0'}, {LIBRVK_PARAM_COMMAND_CODE, '1'}},
         0,
         4,
         NULL},
        {"a command without its code", LIBRVK_RT_RUN_COMMAND,
         {{LIBRVK_PARAM_COMMAND_SUBSYSTEM, 195}, {LIBRVK_PARAM_COMMAND_GROUP, '0'}}, LIBRVK_ERROR_NO_REQUIRED_PARAM, 0,
         NULL},
        {"a command of no channel", LIBRVK_RT_RUN_COMMAND,
         {{LIBRVK_PARAM_COMMAND_SUBSYSTEM, 100}, {LIBRVK_PARAM_COMMAND_GROUP, '0'}, {LIBRVK_PARAM_COMMAND_CODE, '1'}},
         LIBRVK_ERROR_NOT_SUPPORTED, 0, NULL},
        {"unsent documents", LIBRVK_RT_FN_UNSENT_DOCS_COUNTERS, {{0, 0}}, 0, 1, "storage command 39h"},
        {"quantity counters without their type", LIBRVK_RT_FN_QUANTITY_COUNTERS, {{0, 0}},
         LIBRVK_ERROR_NO_REQUIRED_PARAM, 0, NULL},
        {"a composite value (the core's reader)", LIBRVK_RT_PARSE_COMPLEX_ATTR, {{LIBRVK_PARAM_TAG_VALUE, 0}}, 0, 2,
         NULL},
        {"a composite value not given", LIBRVK_RT_PARSE_COMPLEX_ATTR, {{0, 0}}, LIBRVK_ERROR_NO_REQUIRED_PARAM, 0, NULL},
        /* the reading runs; which settings it lists is the core reader's own business */
        {"the settings (the core's reader)", LIBRVK_RT_SETTINGS, {{0, 0}}, 0, 0, NULL},
        {"a record type without a reader", 4, {{0, 0}}, LIBRVK_ERROR_NOT_SUPPORTED, 0, NULL},
        {"a record type beyond the list", 99, {{0, 0}}, LIBRVK_ERROR_NOT_SUPPORTED, 0, NULL},
    };
    wchar_t id[64], firstId[64] = L"";
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct RecordsCase *c = &cases[i];
        int result, records = 0;
        int input;
        if (c->missing) {
            printf("skipped %s: the register emulator lacks %s\n", c->name, c->missing);
            continue;
        }
        librvk_set_param_int(handle, LIBRVK_PARAM_RECORDS_TYPE, (unsigned)c->type);
        for (input = 0; input < 3 && c->inputs[input][0]; ++input) {
            if (c->inputs[input][0] == LIBRVK_PARAM_TAG_VALUE)
                librvk_set_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, composite, sizeof composite);
            else
                librvk_set_param_int(handle, (int)c->inputs[input][0], c->inputs[input][1]);
        }
        result = librvk_begin_read_records(handle);
        if ((result == 0) != (c->error == 0))
            fprintf(stderr, "%s: begins with %d (error %d)\n", c->name, result, librvk_error_code(handle));
        CHECK((result == 0) == (c->error == 0));
        expectError(handle, c->error, NULL);
        if (result != 0)
            continue;
        CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id, 64) > 0);
        CHECK(isUuidText(id));
        /* every reading gets an identifier of its own */
        CHECK(wcscmp(id, firstId) != 0);
        if (!firstId[0])
            wcscpy(firstId, id);
        for (;;) {
            librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id);
            if (librvk_read_next_record(handle) != 0)
                break;
            ++records;
        }
        expectError(handle, LIBRVK_ERROR_NO_MORE_DATA, NULL);
        if (records < c->records) {
            fprintf(stderr, "%s: %d records, not %d\n", c->name, records, c->records);
            ++failures;
        }
        librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id);
        CHECK_OK(handle, librvk_end_read_records(handle));
        /* an ended reading is gone */
        librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id);
        CHECK(librvk_read_next_record(handle) == -1);
        expectError(handle, LIBRVK_ERROR_INVALID_RECORDS_ID, NULL);
    }
    librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, L"no such reading");
    CHECK(librvk_end_read_records(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_RECORDS_ID, NULL);
    /* Without an identifier the calls take the reading begun last, also once it has ended. */
    librvk_set_param_int(handle, LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_PARSE_COMPLEX_ATTR);
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, composite, sizeof composite);
    CHECK_OK(handle, librvk_begin_read_records(handle));
    CHECK_OK(handle, librvk_read_next_record(handle));
    CHECK_OK(handle, librvk_end_read_records(handle));
    CHECK(librvk_read_next_record(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_RECORDS_ID, NULL);
}

/* The last document of the register's journal: nothing when the storage status cannot be read,
 * the journal image as TLVs (a broken or unclosed one a clear error), and a register whose pieces never end is
 * refused instead of read for ever (last: its answer row stays for good). */
static void lastDocumentJournal(void *handle)
{
    static char endless[900 + sizeof "answer fiscal 5232 - 3030 ;"];
    unsigned char bytes[16];
    control("fn-error 3432");
    CHECK_OK(handle, librvk_get_last_document_journal(handle));
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TLV_LIST, bytes, sizeof bytes) <= 0);

    /* the register's journal image of its last document becomes its TLV list; a broken or an
     * unclosed image is a clear error */
    control("fn-error off");
    CHECK_OK(handle, librvk_get_last_document_journal(handle));
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TLV_LIST, bytes, sizeof bytes) > 0);
    control("journal corrupt on");
    CHECK(librvk_get_last_document_journal(handle) == -1);
    CHECK(librvk_error_code(handle) != 0);
    control("journal corrupt off");
    control("journal unclosed on");
    CHECK(librvk_get_last_document_journal(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_STATE, NULL);
    control("journal unclosed off");

    strcpy(endless, "answer fiscal 5232 - 3030 ");
    memset(endless + strlen(endless), 'A', 900);
    strcat(endless, ";");
    control(endless);
    CHECK(librvk_get_last_document_journal(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INCORRECT_DATA, NULL);
    /* the register is still there */
    query(handle, LIBRVK_FNDT_SHIFT);
}

/* One fiscal storage query in non-fiscal mode: its inputs, the error it ends with and one
 * integer output it reports (0: none checked). */
struct NonFiscalCase {
    const char *name;
    int type;
    int tag;
    int error;
    int outputId;
    unsigned outputValue;
};

static void nonFiscalAnswers(void *handle)
{
    static const struct NonFiscalCase cases[] = {
        {"format version of the registration", LIBRVK_FNDT_REG_INFO, 0, 0, 1209, LIBRVK_FFD_1_1},
        {"taxation systems of the registration", LIBRVK_FNDT_REG_INFO, 0, 0, 1062, 0x37},
        {"storage state", LIBRVK_FNDT_FN_INFO, 0, 0, LIBRVK_PARAM_FN_STATE, 3},
        {"registrations left", LIBRVK_FNDT_VALIDITY, 0, 0, LIBRVK_PARAM_REGISTRATIONS_REMAIN, 11},
        {"days left", LIBRVK_FNDT_VALIDITY_DAYS, 0, 0, LIBRVK_PARAM_FN_DAYS_REMAIN, 500},
        {"receipt size", LIBRVK_FNDT_RECEIPT_SIZE, 0, 0, LIBRVK_PARAM_RECEIPT_SIZE, 2048},
        {"a stored tag", LIBRVK_FNDT_TAG_VALUE, 1062, 0, LIBRVK_PARAM_TAG_TYPE, LIBRVK_TAG_TYPE_BYTE},
        {"a tag the placeholder lacks: the storage's answer", LIBRVK_FNDT_TAG_VALUE, 1040, LIBRVK_ERROR_FN_NO_MORE_DATA, 0,
         0},
        {"the last document: the storage's answer", LIBRVK_FNDT_LAST_DOCUMENT, 0, 0, LIBRVK_PARAM_DOCUMENT_NUMBER, 44},
        {"a data type beyond the table", 26, 0, LIBRVK_ERROR_NOT_SUPPORTED, 0, 0},
    };
    wchar_t text[256];
    size_t i;

    /* registered: the storage's own registration */
    query(handle, LIBRVK_FNDT_REG_INFO);
    CHECK(librvk_get_param_int(handle, 1209) == LIBRVK_FFD_1_2);

    control("answer fiscal 3031 - 3030 0;64;0;0;");
    /* the driver learns the mode from its next status read */
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    CHECK(librvk_query_data(handle) == 0);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct NonFiscalCase *c = &cases[i];
        int result;
        librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, (unsigned)c->type);
        if (c->tag)
            librvk_set_param_int(handle, LIBRVK_PARAM_TAG_NUMBER, (unsigned)c->tag);
        result = librvk_fn_query_data(handle);
        if ((result == 0) != (c->error == 0))
            fprintf(stderr, "%s: result %d\n", c->name, result);
        CHECK((result == 0) == (c->error == 0));
        expectError(handle, c->error, NULL);
        if (c->outputId && librvk_get_param_int(handle, c->outputId) != c->outputValue) {
            fprintf(stderr, "%s: %u, not %u\n", c->name, librvk_get_param_int(handle, c->outputId), c->outputValue);
            ++failures;
        }
    }
    query(handle, LIBRVK_FNDT_REG_INFO);
    CHECK(librvk_get_param_str(handle, 1048, text, 256) > 0);
    CHECK_TEXT(text, L"Пользователь");
    CHECK(librvk_get_param_str(handle, 1037, text, 256) > 0);
    CHECK_TEXT(text, L"0000000001007644");
}

int main(void)
{
    void *handle;
    makeHome(home);
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1) {
        receiptSizes(handle);
        recordReadings(handle);
        lastDocumentJournal(handle);
        nonFiscalAnswers(handle);
    }
    return closeRegister(handle);
}
