/*
 * A protocol 5.0 register through the C interface, as a C program drives it: opened on the
 * register emulator beside the test over TCP ("tcp") or its pseudo terminal ("serial"), with
 * the answer rows of data/p50_register.table, which answer each command only when its fields
 * are exactly the expected ones. Status and identification, text lines and barcodes, a sale with positions
 * of three tax rates paid in cash and by card, a return, cash income and outcome, the X and
 * shift closing reports, register error codes with their texts, and a working document after
 * each fault the emulator is switched to (its control port, RVK10_EMULATOR_CONTROL), device
 * settings by number (those outside the model's table through the uploaded settings script),
 * the merging check, and the register's template read when the register is opened again.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

static void statusAndIdentity(void *handle)
{
    wchar_t text[256];
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SHIFT_NUMBER) == 5);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER) == 41);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_LINE_LENGTH) == 48);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SHIFT_STATE) == LIBRVK_SS_OPENED);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_FISCAL) == 1);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_RECEIPT_PAPER_PRESENT) == 1);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, text, 256) > 0 &&
          wcscmp(text, L"0149000000000001") == 0);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_MODEL_NAME, text, 256) > 0 && wcscmp(text, L"ORBEK-69") == 0);

    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_SERIAL_NUMBER);
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, text, 256) > 0 &&
          wcscmp(text, L"0149000000000001") == 0);

    /* Device information: the control unit's version and the module address. */
    control("answer system 2231 1; 3030 7.3;");
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_UNIT_VERSION);
    librvk_set_param_int(handle, LIBRVK_PARAM_UNIT_TYPE, LIBRVK_UT_CONTROL_UNIT);
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_UNIT_VERSION, text, 256) > 0 && wcscmp(text, L"7.3") == 0);
    control("answer system 2231 10; 3030 3.17;");
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_MODULE_ADDRESS);
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SEGMENT_ADDRESS) == 3);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_MODULE_ADDRESS) == 17);
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_UNIT_VERSION);
    librvk_set_param_int(handle, LIBRVK_PARAM_UNIT_TYPE, 7);
    CHECK(librvk_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, NULL);
}

static void printing(void *handle)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_TEXT, L"Hello register");
    CHECK_OK(handle, librvk_print_text(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_TEXT, L"Double");
    librvk_set_param_bool(handle, LIBRVK_PARAM_FONT_DOUBLE_WIDTH, 1);
    librvk_set_param_bool(handle, LIBRVK_PARAM_FONT_DOUBLE_HEIGHT, 1);
    CHECK_OK(handle, librvk_print_text(handle));
    /* A QR code by the register's generator, a linear barcode as picture rows. */
    librvk_set_param_str(handle, LIBRVK_PARAM_BARCODE, L"https://velmora.example/r/1");
    librvk_set_param_int(handle, LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    librvk_set_param_int(handle, LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_CENTER);
    librvk_set_param_int(handle, LIBRVK_PARAM_SCALE, 3);
    CHECK_OK(handle, librvk_print_barcode(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_BARCODE, L"4600000000008");
    librvk_set_param_int(handle, LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_EAN_13);
    CHECK_OK(handle, librvk_print_barcode(handle));
    /* Header and footer lines are kept for the documents to come; without a text refused. */
    librvk_set_param_str(handle, LIBRVK_PARAM_TEXT, L"Velmora Kitchen");
    CHECK_OK(handle, librvk_set_header_lines(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_TEXT, L"");
    CHECK_OK(handle, librvk_set_header_lines(handle));
    CHECK(librvk_set_footer_lines(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_REQUIRED_PARAM, NULL);
}

static void position(void *handle, const wchar_t *name, double price, double quantity, int tax, double taxSum)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, name);
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, price);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, quantity);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, tax);
    librvk_set_param_double(handle, LIBRVK_PARAM_TAX_SUM, taxSum);
    CHECK_OK(handle, librvk_registration(handle));
}

static void openReceipt(void *handle, int type)
{
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, type);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    CHECK_OK(handle, librvk_open_receipt(handle));
}

static void sale(void *handle)
{
    openReceipt(handle, LIBRVK_RT_SELL);
    position(handle, L"Tea", 50.00, 2, LIBRVK_TAX_VAT20, 16.67);
    position(handle, L"Cake", 120.50, 1, LIBRVK_TAX_VAT10, 10.95);
    position(handle, L"Water", 0.35, 3, LIBRVK_TAX_NO, 0);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    librvk_set_param_double(handle, LIBRVK_PARAM_TAX_SUM, 16.67);
    CHECK_OK(handle, librvk_receipt_tax(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 100.00);
    CHECK_OK(handle, librvk_payment(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 121.55);
    CHECK_OK(handle, librvk_payment(handle));
    CHECK_OK(handle, librvk_close_receipt(handle));
}

static void saleReturn(void *handle)
{
    openReceipt(handle, LIBRVK_RT_SELL_RETURN);
    position(handle, L"Tea", 50.00, 2, LIBRVK_TAX_VAT20, 16.67);
    CHECK_OK(handle, librvk_close_receipt(handle));
}

static void cashAndReports(void *handle)
{
    librvk_set_param_double(handle, LIBRVK_PARAM_SUM, 500.25);
    CHECK_OK(handle, librvk_cash_income(handle));
    librvk_set_param_double(handle, LIBRVK_PARAM_SUM, 100.10);
    CHECK_OK(handle, librvk_cash_outcome(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X);
    CHECK_OK(handle, librvk_report(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
    CHECK_OK(handle, librvk_report(handle));
    /* A report the register does not have. */
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_HOURS);
    CHECK(librvk_report(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии");
}

/* Register error codes: each is converted with its text, and the next document works. */
static void registerErrors(void *handle)
{
    static const struct {
        const char *deviceCode;
        int error;
        const wchar_t *text;
    } cases[] = {
        {"3231", LIBRVK_ERROR_NO_PAPER, L"Нет бумаги"},
        {"3232", LIBRVK_ERROR_COVER_OPENED, L"Открыта крышка"},
        {"3446", LIBRVK_ERROR_SHIFT_EXPIRED, L"Смена превысила 24 часа"},
        {"3432", LIBRVK_ERROR_FN_INVALID_STATE, L"Неверное состояние ФН"},
        {"343A", LIBRVK_ERROR_INVALID_COMMAND_FORMAT, L"Неверный формат команды"},
        {"4233", LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии"},
        {"6134", LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, L"Документ закрыт - операция невозможна"},
    };
    char command[64];
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        snprintf(command, sizeof command, "error fiscal 5041 %s 1", cases[i].deviceCode);
        control(command);
        librvk_set_param_str(handle, LIBRVK_PARAM_TEXT, L"Hello register");
        CHECK(librvk_print_text(handle) == -1);
        expectError(handle, cases[i].error, cases[i].text);
    }
    /* Refused only because of the state: a receipt is being formed. */
    control("error fiscal 6231 6131 1");
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    CHECK(librvk_open_receipt(handle) == -1);
    expectError(handle, LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT, NULL);
    /* Paper out while the receipt is closed: the closing fails, the next one works. */
    openReceipt(handle, LIBRVK_RT_SELL_RETURN);
    position(handle, L"Tea", 50.00, 2, LIBRVK_TAX_VAT20, 16.67);
    control("error fiscal 6232 3231 1");
    CHECK(librvk_close_receipt(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_PAPER, L"Нет бумаги");
    CHECK_OK(handle, librvk_close_receipt(handle));
    sale(handle);
}

/* Device settings by number, and whether positions may be merged on the printed receipt. */
static void settings(void *handle)
{
    wchar_t reasons[512];
    control("answer system 2941 - 3030 55;3;");
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 8);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SETTING_VALUE) == 55);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 12);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SETTING_VALUE) == 3);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9999);
    CHECK(librvk_read_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, NULL);

    /* The register renews the marking-code keys; its refusal comes back as outputs. */
    control("answer fiscal 5552 - 3030");
    control("answer fiscal 5553 0; 3030 1;13410;");
    CHECK_OK(handle, librvk_update_fnm_keys(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE) == LIBRVK_ERROR_MARKING_WORK_DENIED);

    /* Format 1.0.5 on the register: no merging, and the reason says why. */
    control("answer fiscal 3334 - 3030 2;1.05;2;");
    CHECK(librvk_validate_merge_position_support(handle, reasons, 512) == 0);
    CHECK(wcsstr(reasons, L"ФФД 1.2") != NULL);
}

/* Settings outside the model's table are read by the settings script the caller uploaded. */
static void settingsThroughScript(void *handle)
{
    unsigned char bytes[8];
    wchar_t text[64];
    librvk_set_param_int(handle, LIBRVK_PARAM_SCRIPT_TYPE, LIBRVK_SCRIPT_SETTINGS);
    librvk_set_param_str(handle, LIBRVK_PARAM_SCRIPT_CODE,
                         L"function readSetting(id) {"
                         L"  if (id === 9999) return 77;"
                         L"  if (id === 9998) return 'Зал ' + (Rvk.readDeviceSetting === undefined ? 'один' : 'два');"
                         L"  if (id === 9997) return new Uint8Array([1, 2, 255]);"
                         L"  if (id === 9996) return Rvk.result(Rvk.LIBRVK_ERROR_INVALID_SETTING_VALUE, 'нет такой');"
                         L"  return null;"
                         L"}"
                         L"function writeSetting(id, v) {"
                         L"  if (v === 5) return Rvk.ok();"
                         L"  if (v instanceof Date) v = 'date ' + v.getTime();"
                         L"  else if (v instanceof Uint8Array) v = 'bytes ' + Array.prototype.join.call(v, ',');"
                         L"  return Rvk.result(Rvk.LIBRVK_ERROR_INVALID_SETTING_VALUE, id + ' ' + v);"
                         L"}");
    CHECK_OK(handle, librvk_upload_driver_script(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9999);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_SETTING_VALUE) == 77.0);
    /* The script runs where it cannot reach device settings again. */
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9998);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_SETTING_VALUE, text, 64) > 0);
    CHECK(wcscmp(text, L"Зал один") == 0);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9997);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_SETTING_VALUE, bytes, 8) == 3);
    CHECK(bytes[0] == 1 && bytes[1] == 2 && bytes[2] == 255);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9996);
    CHECK(librvk_read_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTING_VALUE, L"нет такой");
    /* A setting the script does not know (null) is not supported. */
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9995);
    CHECK(librvk_read_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, NULL);
    /* Written through it too, the value by its kind. */
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9999);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_VALUE, 5);
    CHECK_OK(handle, librvk_write_device_setting(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9999);
    librvk_set_param_str(handle, LIBRVK_PARAM_SETTING_VALUE, L"Зал");
    CHECK(librvk_write_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTING_VALUE, L"9999 Зал");
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9998);
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_SETTING_VALUE, (const unsigned char *)"\x01\xFF", 2);
    CHECK(librvk_write_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTING_VALUE, L"9998 bytes 1,255");
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 9997);
    librvk_set_param_datetime(handle, LIBRVK_PARAM_SETTING_VALUE, 2026, 12, 19, 6, 0, 0);
    CHECK(librvk_write_device_setting(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTING_VALUE, L"9997 date 1797660000000");
    /* Settings of the table are still read from the register. */
    control("answer system 2941 - 3030 55;3;");
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 8);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SETTING_VALUE) == 55);
}

/* The register's template, read when it is opened: its registers by data type, its settings by
 * number and its register list as the settings mapping "PatternParameters". */
static void registerTemplate(void *handle)
{
    char path[256];
    char command[320];
    wchar_t text[512];
    FILE *file;
    snprintf(path, sizeof path, "%s/template.json", home);
    file = fopen(path, "w");
    CHECK(file != NULL);
    if (!file)
        return;
    fputs("{\"registers\": [{\"name\": \"Чаевые\", \"address\": 16384, \"number\": 200, \"type\": \"double\","
          " \"UISubAddress\": [{\"number\": 0, \"type\": \"payment\"}]}],"
          " \"settings\": [{\"name\": \"Зал\", \"number\": 5000, \"address\": 16400, \"group\": 1,"
          " \"param\": {\"type\": \"int\", \"ui\": \"spinbox\"}}]}", file);
    fclose(file);
    snprintf(command, sizeof command, "template %s", path);
    control(command);
    /* Without the template loaded the register has no such data. */
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, 200);
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    CHECK(librvk_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, NULL);
    CHECK(librvk_close(handle) == 0);
    CHECK_OK(handle, librvk_open(handle));

    /* Cells 0x4002 (payment code 2) and 16400 written through the register's script "1001",
     * sent as raw commands. */
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_COMMAND_BUFFER,
                               (const unsigned char *)"Q21001;\x02\x40\x05\x00" "12.50;", 17);
    CHECK_OK(handle, librvk_run_command(handle));
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_COMMAND_BUFFER,
                               (const unsigned char *)"Q21001;\x10\x40\x01\x00" "4;", 13);
    CHECK_OK(handle, librvk_run_command(handle));

    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, 200);
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_SCRIPT_RESULT) == 12.5);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 5000);
    CHECK_OK(handle, librvk_read_device_setting(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_SETTING_VALUE) == 4);
    librvk_set_param_str(handle, LIBRVK_PARAM_MAPPING_KEY, L"PatternParameters");
    CHECK_OK(handle, librvk_util_mapping(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_MAPPING_VALUE, text, 512) > 0);
    CHECK(wcscmp(text, L"[{\"name\":\"Чаевые\",\"number\":200,\"type\":\"double\"}]") == 0);
    control("template off");
}

static void amountsRefusedBeforeSending(void *handle)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Tea");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 3e15);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 1);
    CHECK(librvk_registration(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SUM, NULL);
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, 12);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 1);
    CHECK(librvk_payment(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_PAYMENT_TYPE, NULL);
}

/* Numbers and fields the register answers are checked: the storage's state cut short, or a
 * channel's packet size of twenty digits, is a bad answer of the register (error 5) that names
 * it, never an internal error or a number that overflows. */
static void badAnswersOfTheRegister(void *handle)
{
    control("answer fiscal 3430 * 3030 \\x01\\x00\\x00\\x00;");
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_FN_INFO);
    CHECK(librvk_fn_query_data(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INCORRECT_DATA, L"Ответ ФН короче ожидаемого");
    control("answer trapp A9A9 195 3030 99999999999999999999;");
    CHECK(librvk_close(handle) == 0);
    CHECK(librvk_open(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INCORRECT_DATA,
                L"Некорректный размер буфера канала 0xC3 в ответе ККТ: 99999999999999999999;");
    control("answer trapp A9A9 195 3030 1024;");
    CHECK_OK(handle, librvk_open(handle));
}

int main(int argc, char **argv)
{
    const int serial = argc > 1 && strcmp(argv[1], "serial") == 0;
    void *handle;
    makeHome(home);
    handle = openRegister(serial);
    if (librvk_is_opened(handle) == 1) {
        statusAndIdentity(handle);
        printing(handle);
        sale(handle);
        saleReturn(handle);
        cashAndReports(handle);
        registerErrors(handle);
        amountsRefusedBeforeSending(handle);
        settings(handle);
        settingsThroughScript(handle);
        registerTemplate(handle);
        badAnswersOfTheRegister(handle);
    }
    return closeRegister(handle);
}
