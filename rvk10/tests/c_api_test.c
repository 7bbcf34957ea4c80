/*
 * The C interface of librvk10 as a C program sees it: the whole life of a handle and every
 * group of entries, opened on the register emulator beside the test (RVK10_EMULATOR_PORT; the
 * protocol 5.0 device's own methods are tested by p50_c_api_test.c), the size rule of every
 * text getter, and refused pointers.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dirent.h>
#include <ftw.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include "c_test_support.h"
#include "librvk10.h"

static void control(const char *command, char *answer, size_t size);

static void expectError(void *handle, int code, const wchar_t *description)
{
    wchar_t text[256];
    CHECK(librvk_error_code(handle) == code);
    CHECK(librvk_error_description(handle, text, 256) == (int)wcslen(description) + 1);
    CHECK_TEXT(text, description);
}

/* The text getters through one shape, for the size rule. */
typedef int (*TextGetter)(void *handle, wchar_t *buffer, int size);

static int getParamText(void *handle, wchar_t *buffer, int size)
{
    return librvk_get_param_str(handle, LIBRVK_PARAM_TAG_NAME, buffer, size);
}

static int getSingleIpAddress(void *handle, wchar_t *buffer, int size)
{
    return librvk_get_single_setting(handle, LIBRVK_SETTING_IPADDRESS, buffer, size);
}

static void checkSizeRule(const char *name, TextGetter getter, void *handle, int nullBufferAsksSize)
{
    wchar_t full[8192];
    wchar_t small[8];
    const int needed = getter(handle, full, 8192);
    fprintf(stderr, "size rule of %s: %d characters\n", name, needed);
    CHECK(needed >= 1 && needed <= 8192);
    CHECK((int)wcslen(full) + 1 == needed);
    CHECK(getter(handle, NULL, 0) == (nullBufferAsksSize ? needed : -1));
    wmemset(small, L'#', 8);
    CHECK(getter(handle, small, 1) == needed);
    CHECK(small[0] == 0 && small[1] == L'#');
    if (needed > 4) {
        wmemset(small, L'#', 8);
        CHECK(getter(handle, small, 4) == needed);
        CHECK(wcsncmp(small, full, 3) == 0 && small[3] == 0);
    }
    CHECK(getter(handle, small, -5) == needed || !nullBufferAsksSize);
}

/* Points the handle at the register emulator that with_emulator.py started for this test. */
static void useEmulator(void *handle)
{
    const char *port = getenv("RVK10_EMULATOR_PORT");
    wchar_t text[16];
    CHECK(port != NULL);
    swprintf(text, 16, L"%s", port ? port : "0");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, text);
    CHECK(librvk_apply_single_settings(handle) == 0);
}

static char home[] = "/tmp/rvk10-c-api-XXXXXX";

static void lifeCycle(void)
{
    void *handle = NULL;
    void *named = NULL;
    void *untouched = (void *)0x1234;
    wchar_t text[1024];
    char answer[256];

    CHECK(strcmp(librvk_get_version_string(), "10.10.8.0") == 0);
    CHECK(librvk_create(NULL) == -1);
    CHECK(librvk_create(&handle) == 0 && handle != NULL);

    /* Ids: letters, digits, "_" and "-" after an optional "*". */
    CHECK(librvk_create_with_id(&untouched, L"bad id") == -2 && untouched == (void *)0x1234);
    CHECK(librvk_create_with_id(&untouched, L"**double") == -2);
    CHECK(librvk_create_with_id(&untouched, L"\x0438\x0434") == -2);
    CHECK(librvk_create_with_id(&untouched, L"a.b") == -2);
    CHECK(librvk_create_with_id(NULL, L"kitchen") == -1);
    CHECK(librvk_create_with_id(&named, L"kitchen_1-A") == 0 && named != NULL);

    /* A new handle: closed, no error, default settings with automatic model detection. */
    CHECK(librvk_is_opened(handle) == 0);
    CHECK(librvk_error_code(handle) == 0);
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_MODE) == 0);
    CHECK(librvk_get_settings(handle, text, 1024) > 0);
    CHECK(wcsstr(text, L"\"Model\" : 500") != NULL);

    /* Settings set and read back; a password never needs to come back masked. */
    CHECK(librvk_set_settings(handle, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555,"
                                      L" \"AccessPassword\": \"s3cret\", \"UserPassword\": \"30\"}") == 0);
    expectError(handle, 0, L"Ошибок нет");
    CHECK(librvk_get_settings(handle, text, 1024) > 0);
    CHECK(wcsstr(text, L"\"IPAddress\" : \"127.0.0.1\"") != NULL);
    CHECK(wcsstr(text, L"\"AccessPassword\" : \"s3cret\"") != NULL);
    CHECK(librvk_set_settings(handle, L"{}") == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTINGS, L"Отсутствует обязательная настройка [Model]");
    CHECK(librvk_set_settings(handle, L"[1, 2]") == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTINGS, L"Некорректные настройки");
    CHECK(librvk_set_settings(handle, L"{\"Model\": 123456, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 1}") == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_SETTINGS, L"Неизвестная модель - 123456");
    CHECK(librvk_get_settings(handle, text, 1024) > 0 && wcsstr(text, L"\"IPPort\" : 5555") != NULL);

    /* Single settings: stored at once, applied by apply. */
    CHECK(librvk_get_single_setting(handle, LIBRVK_SETTING_IPADDRESS, text, 1024) == 10);
    CHECK_TEXT(text, L"127.0.0.1");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, L"6000");
    CHECK(librvk_get_single_setting(handle, LIBRVK_SETTING_IPPORT, text, 1024) == 5);
    CHECK(librvk_get_settings(handle, text, 1024) > 0 && wcsstr(text, L"\"IPPort\" : 5555") != NULL);
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK(librvk_get_settings(handle, text, 1024) > 0 && wcsstr(text, L"\"IPPort\" : 6000") != NULL);
    CHECK(librvk_get_single_setting(handle, L"NoSuchSetting", text, 1024) == 1 && text[0] == 0);

    /* Characters outside the Basic Multilingual Plane survive the settings' JSON both ways. */
    librvk_set_single_setting(handle, LIBRVK_SETTING_DOCUMENTS_JOURNAL_PATH, L"журнал \U0001F600");
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK(librvk_get_single_setting(handle, LIBRVK_SETTING_DOCUMENTS_JOURNAL_PATH, text, 1024) == 9);
    CHECK_TEXT(text, L"журнал \U0001F600");
    CHECK(librvk_get_settings(handle, text, 1024) > 0 && wcsstr(text, L"\U0001F600") != NULL);

    /* A device operation on a closed handle consumes its parameters and fails with code 1. */
    librvk_set_param_int(handle, LIBRVK_PARAM_FREQUENCY, 1000);
    CHECK(librvk_beep(handle) == -1);
    expectError(handle, LIBRVK_ERROR_CONNECTION_DISABLED, L"Соединение не установлено");

    /* Open: the emulator's register is detected and initialised with its marking engine. */
    useEmulator(handle);
    CHECK(librvk_open(handle) == 0);
    CHECK(librvk_is_opened(handle) == 1);
    CHECK(librvk_is_driver_locked(handle) == 0);
    CHECK(librvk_ping_marking_server(handle) == 0);
    CHECK(librvk_error_recommendation(handle, text, 1024) == 1 && text[0] == 0);
    CHECK(librvk_continue_print(handle) == 0);
    CHECK(librvk_error_code(handle) == 0);

    /* Single settings that apply refuses leave an open handle open on the settings it had: a
     * number that is no whole number (refused before the connection is touched), an unknown
     * model, a port where no register answers. */
    {
        static const struct {
            const wchar_t *name, *value;
            int code;
            const wchar_t *description;
        } wrong[] = {
            {LIBRVK_SETTING_IPPORT, L"notanumber", LIBRVK_ERROR_INVALID_SETTINGS, L"Не удалось получить значение настройки [IPPort]"},
            {LIBRVK_SETTING_IPPORT, L"", LIBRVK_ERROR_INVALID_SETTINGS, L"Не удалось получить значение настройки [IPPort]"},
            {LIBRVK_SETTING_IPPORT, L"99999999999999999999", LIBRVK_ERROR_INVALID_SETTINGS,
             L"Не удалось получить значение настройки [IPPort]"},
            {LIBRVK_SETTING_PORT, L"2x", LIBRVK_ERROR_INVALID_SETTINGS, L"Не удалось получить значение настройки [Port]"},
            {LIBRVK_SETTING_TIME_ZONE, L" ", LIBRVK_ERROR_INVALID_SETTINGS, L"Не удалось получить значение настройки [TimeZone]"},
            {LIBRVK_SETTING_MODEL, L"123456", LIBRVK_ERROR_INVALID_SETTINGS, L"Неизвестная модель - 123456"},
            {LIBRVK_SETTING_IPPORT, L"1", LIBRVK_ERROR_NO_CONNECTION, L"Нет связи"},
        };
        wchar_t kept[64];
        wchar_t before[1024];
        size_t i;
        CHECK(librvk_get_settings(handle, before, 1024) > 0);
        for (i = 0; i < sizeof wrong / sizeof wrong[0]; ++i) {
            CHECK(librvk_get_single_setting(handle, wrong[i].name, kept, 64) > 1);
            librvk_set_single_setting(handle, wrong[i].name, wrong[i].value);
            CHECK(librvk_apply_single_settings(handle) == -1);
            expectError(handle, wrong[i].code, wrong[i].description);
            CHECK(librvk_is_opened(handle) == 1);
            CHECK(librvk_get_settings(handle, text, 1024) > 0);
            CHECK_TEXT(text, before);
            librvk_set_single_setting(handle, wrong[i].name, kept);
        }
        CHECK(librvk_apply_single_settings(handle) == 0);
        CHECK(librvk_is_opened(handle) == 1);
        CHECK(librvk_beep(handle) == 0);
    }

    /* JSON tasks: a malformed text, and a task whose script runs into the device's refusal. */
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": ");
    CHECK(librvk_process_json(handle) == -1);
    CHECK(librvk_error_code(handle) == LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"x\": 1}");
    CHECK(librvk_process_json(handle) == -1);
    expectError(handle, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, L"Ошибка парсинга запроса (поле \"type\" отсутствует)");
    /* the register refuses to begin the shift opening */
    control("error fiscal 6331 4233 1", answer, sizeof answer);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"openShift\"}");
    CHECK(librvk_process_json(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии");
    CHECK(librvk_process_json(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_REQUIRED_PARAM, L"Не найден обязательный параметр (LIBRVK_PARAM_JSON_DATA)");

    /* External-device entries do nothing and keep the last error. */
    CHECK(librvk_external_device_power_on(handle) == 0);
    CHECK(librvk_error_code(handle) == LIBRVK_ERROR_NO_REQUIRED_PARAM);

    CHECK(librvk_change_label(named, L"cook-1") == 0);
    CHECK(librvk_log_write_ex(named, L"Kitchen", LIBRVK_LOG_INFO, L"a line with %s and %d, never a format") == 0);
    CHECK(librvk_log_write(L"", LIBRVK_LOG_INFO, L"x") == -1);
    CHECK(librvk_log_write(L"Kitchen", 5, NULL) == -1);

    CHECK(librvk_close(handle) == 0);
    CHECK(librvk_is_opened(handle) == 0);
    CHECK(librvk_close(handle) == 0);

    librvk_destroy(&handle);
    CHECK(handle == NULL);
    librvk_destroy(&named);
    librvk_destroy(&named);
    CHECK(named == NULL);
    librvk_destroy(NULL);
}

/* Every parameter type goes in, and its byte form comes out through the TLV forming of the
 * fiscal tags; every getter reads the outputs. */
static void parameters(void)
{
    void *handle = NULL;
    unsigned char bytes[64];
    wchar_t text[256];
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    static const unsigned char raw[] = {0xDE, 0xAD};
    static const unsigned char expected[] = {
        0x0E, 0x04, 0x01, 0x00, 0x05,                         /* 1038 integer 5 */
        0xFF, 0x03, 0x02, 0x00, 0x01, 0x0F,                   /* 1023 double 1.5 */
        0x0E, 0x04, 0x01, 0x00, 0x01,                         /* 1038 bool true */
        0xFD, 0x03, 0x06, 0x00, 0x8A, 0xA0, 0xE1, 0xE1, 0xA8, 0xE0, /* 1021 text "Кассир" in CP866 */
        0xF4, 0x03, 0x04, 0x00, 0x40, 0xC3, 0xE1, 0x65,       /* 1012 date-time 2024-03-01 12:00:00 */
        0x8A, 0x04, 0x02, 0x00, 0xDE, 0xAD,                   /* 1162 bytes */
    };

    CHECK(librvk_create(&handle) == 0);
    librvk_set_param_int(handle, 1038, 5);
    librvk_set_param_double(handle, 1023, 1.5);
    librvk_set_non_printable_param_bool(handle, 1038, 1);
    librvk_set_param_str(handle, 1021, L"Кассир");
    librvk_set_param_datetime(handle, 1012, 2024, 3, 1, 12, 0, 0);
    librvk_set_param_bytearray(handle, 1162, raw, 2);
    librvk_set_param_str(handle, 1203, L"");
    librvk_set_user_param_str(handle, 1021, L"not part of the TLVs");
    librvk_set_user_param_int(handle, 1, 1);
    CHECK(librvk_util_form_tlv(handle) == 0);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, 64) == (int)sizeof expected);
    CHECK(memcmp(bytes, expected, sizeof expected) == 0);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, 3) == (int)sizeof expected);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, NULL, 0) == (int)sizeof expected);
    CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_TAG_VALUE) == 1);
    CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_TEXT) == 0);

    /* The date-time setter takes the fields as UTC and carries them over. */
    librvk_set_param_datetime(handle, 1012, 2024, 2, 30, 25, 0, 0);
    librvk_set_param_bool(handle, LIBRVK_PARAM_IGNORE_EMPTY, 0);
    librvk_set_param_str(handle, 1008, L"");
    CHECK(librvk_util_form_tlv(handle) == 0);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, 64) == 8 + 4);
    CHECK(bytes[4] == 0x10 && bytes[5] == 0x7A && bytes[6] == 0xE2 && bytes[7] == 0x65);
    CHECK(bytes[8] == 0xF0 && bytes[9] == 0x03 && bytes[10] == 0 && bytes[11] == 0);

    /* A year or month that no calendar field can hold is refused, the parameter left unset;
     * fields that only carry over stay accepted. */
    {
        static const struct {
            int year, month, refused;
        } dates[] = {
            {INT_MIN, 1, 1}, {INT_MIN + 1899, 1, 1}, {2024, INT_MIN, 1}, {INT_MIN, INT_MIN, 1},
            {INT_MIN + 1900, 1, 0}, {2024, INT_MIN + 1, 0}, {INT_MAX, INT_MAX, 0},
        };
        for (size_t i = 0; i < sizeof dates / sizeof dates[0]; ++i) {
            librvk_reset_error(handle);
            librvk_reset_params(handle);
            librvk_set_param_datetime(handle, 1012, dates[i].year, dates[i].month, 1, 0, 0, 0);
            if (librvk_error_code(handle) != (dates[i].refused ? LIBRVK_ERROR_INVALID_PARAM : 0))
                fprintf(stderr, "date %d-%d: error %d\n", dates[i].year, dates[i].month, librvk_error_code(handle));
            CHECK(librvk_error_code(handle) == (dates[i].refused ? LIBRVK_ERROR_INVALID_PARAM : 0));
            CHECK(librvk_util_form_tlv(handle) == 0);
            CHECK((librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, NULL, 0) == 0) == dates[i].refused);
        }
    }

    /* Outputs read as every type. */
    librvk_set_param_int(handle, LIBRVK_PARAM_TAG_NUMBER, 1059);
    CHECK(librvk_util_tag_info(handle) == 0);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_TAG_NAME, text, 256) == 16);
    CHECK_TEXT(text, L"Предмет расчета");
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_TAG_TYPE) == LIBRVK_TAG_TYPE_STLV);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_TAG_IS_COMPLEX) == 1);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_TAG_IS_REPEATABLE) == 1);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_TAG_TYPE) == 0.0);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_TAG_IS_COMPLEX, text, 256) == 2);
    CHECK_TEXT(text, L"1");
    librvk_get_param_datetime(handle, LIBRVK_PARAM_TAG_IS_COMPLEX, &year, &month, &day, &hour, &minute, &second);
    CHECK(year == 1970 && month == 1 && day == 1 && hour == 0 && minute == 0 && second == 1);
    librvk_get_param_datetime(handle, LIBRVK_PARAM_TEXT, &year, &month, &day, NULL, NULL, NULL);
    CHECK(year == 1970 && month == 1 && day == 1);
    wcscpy(text, L"unchanged");
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_TEXT, text, 256) == 0);
    CHECK_TEXT(text, L"unchanged");

    /* The size rule of every text getter. */
    CHECK(librvk_set_settings(handle, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 1}") == 0);
    checkSizeRule("librvk_get_settings", librvk_get_settings, handle, 1);
    checkSizeRule("librvk_get_single_setting", getSingleIpAddress, handle, 0);
    checkSizeRule("librvk_get_param_str", getParamText, handle, 1);
    CHECK(librvk_beep(handle) == -1);
    checkSizeRule("librvk_error_description", librvk_error_description, handle, 1);
    CHECK(librvk_error_recommendation(handle, NULL, 0) == 1);
    CHECK(librvk_validate_merge_position_support(handle, text, 256) == 0 && text[0] == 0);

    CHECK(librvk_reset_params(handle) == 0);
    CHECK(librvk_error_code(handle) == 0);
    CHECK(librvk_show_properties(handle, 0, NULL) == -1);
    CHECK(librvk_error_code(handle) == LIBRVK_ERROR_NOT_SUPPORTED);
    librvk_destroy(&handle);
}

/* The tax of each sum of the worked values, computed by the library. */
static void taxesOfWorkedSums(void *handle)
{
    static const struct {
        int type;
        double sum;
        double tax;
    } taxes[] = {
        {LIBRVK_TAX_VAT20, 100.00, 16.67}, {LIBRVK_TAX_VAT20, 1.23, 0.20}, {LIBRVK_TAX_VAT20, 0.03, 0.00},
        {LIBRVK_TAX_VAT18, 118.00, 18.00}, {LIBRVK_TAX_VAT22, 1000.00, 180.33}, {LIBRVK_TAX_NO, 555.55, 0.00},
        {LIBRVK_TAX_VAT110, 110.00, 10.00}, {LIBRVK_TAX_DEPARTMENT, 100.00, 0.00},
    };
    size_t i;

    for (i = 0; i < sizeof taxes / sizeof taxes[0]; ++i) {
        librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, (unsigned)taxes[i].type);
        librvk_set_param_double(handle, LIBRVK_PARAM_SUM, taxes[i].sum);
        CHECK(librvk_util_calc_tax(handle) == 0);
        CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_SUM) == taxes[i].tax);
        CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_TAX_SUM) == 0);
    }
}

/* The utilities with their worked values. */
static void utilities(void)
{
    void *handle = NULL;
    wchar_t text[2048];
    unsigned char bytes[64];

    CHECK(librvk_create(&handle) == 0);
    taxesOfWorkedSums(handle);
    librvk_set_param_double(handle, LIBRVK_PARAM_SUM, 1.0);
    CHECK(librvk_util_calc_tax(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_REQUIRED_PARAM, L"Не найден обязательный параметр (LIBRVK_PARAM_TAX_TYPE)");

    librvk_set_param_int(handle, LIBRVK_PARAM_NOMENCLATURE_TYPE, LIBRVK_NT_SHOES);
    librvk_set_param_str(handle, LIBRVK_PARAM_GTIN, L"00000000000001");
    librvk_set_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, L"abc");
    CHECK(librvk_util_form_nomenclature(handle) == 0);
    CHECK(librvk_get_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, 64) == 11);
    CHECK(memcmp(bytes, "DM\0\0\0\0\0\x01" "abc", 11) == 0);
    librvk_set_param_int(handle, LIBRVK_PARAM_NOMENCLATURE_TYPE, 4);
    CHECK(librvk_util_form_nomenclature(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_NOMENCLATURE_TYPE, L"Неверный тип кода товара");

    librvk_set_param_str(handle, LIBRVK_PARAM_MAPPING_KEY, L"StopBits");
    CHECK(librvk_util_mapping(handle) == 0);
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_MAPPING_VALUE, text, 2048) > 0);
    CHECK_TEXT(text, L"[{\"description\":\"1 бит\",\"key\":\"0\"},{\"description\":\"2 бита\",\"key\":\"2\"}]");

    bytes[0] = 0x10;
    bytes[1] = 0x27;
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_TAG_VALUE, bytes, 2);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAG_TYPE, LIBRVK_TAG_TYPE_VLN);
    CHECK(librvk_util_convert_tag_value(handle) == 0);
    CHECK(librvk_get_param_double(handle, LIBRVK_PARAM_TAG_VALUE) == 100.0);
    CHECK(librvk_get_remote_server_info(handle) == 0);
    librvk_destroy(&handle);
}

/* A host that set the process's numeric locale to one with a decimal comma (as a program
 * calling setlocale(LC_ALL, "") does in a Russian venue) passes doubles that the library reads
 * as they are: the worked taxes come out the same. The locale is compiled into the home folder;
 * without the system's locale sources the check is skipped with a message. */
static void doublesUnderADecimalCommaLocale(void)
{
    char folder[256];
    char command[1024];
    void *handle = NULL;
    int made;

    snprintf(folder, sizeof folder, "%s/locale", home);
    snprintf(command, sizeof command, "mkdir -p '%s' && LOCPATH='%s' localedef -i ru_RU -f UTF-8 '%s/ru_RU.UTF-8' >/dev/null 2>&1",
             folder, folder, folder);
    /* What localedef made decides, not its exit status (which warnings alone may set). */
    made = system(command);
    setenv("LOCPATH", folder, 1);
    if (!setlocale(LC_NUMERIC, "ru_RU.UTF-8") || strcmp(nl_langinfo(RADIXCHAR), ",") != 0) {
        fprintf(stderr, "skipped: localedef -i ru_RU -f UTF-8 (exit status %d) gave no locale with a decimal comma "
                        "(the locales package's sources are needed)\n", made);
        setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        return;
    }
    CHECK(librvk_create(&handle) == 0);
    taxesOfWorkedSums(handle);
    librvk_destroy(&handle);
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

/* Null and foreign handles are refused; nothing is dereferenced. */
static void refusedHandles(void)
{
    int foreign = 0;
    void *handles[2] = {NULL, &foreign};
    void *destroyed = NULL;
    wchar_t text[16] = L"unchanged";
    size_t i;

    CHECK(librvk_create(&destroyed) == 0);
    librvk_destroy(&destroyed);
    for (i = 0; i < 2; ++i) {
        void *handle = handles[i];
        CHECK(librvk_open(handle) == -1);
        CHECK(librvk_close(handle) == -1);
        CHECK(librvk_is_opened(handle) == 0);
        CHECK(librvk_error_code(handle) == 0);
        CHECK(librvk_error_description(handle, text, 16) == 0);
        CHECK(librvk_beep(handle) == -1);
        CHECK(librvk_util_calc_tax(handle) == -1);
        CHECK(librvk_set_settings(handle, L"{}") == -1);
        CHECK(librvk_get_settings(handle, text, 16) == -1);
        CHECK(librvk_get_single_setting(handle, L"Model", text, 16) == 0);
        CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_MODE) == -1);
        CHECK(librvk_is_driver_locked(handle) == -1);
        CHECK(librvk_reset_params(handle) == -1);
        CHECK(librvk_external_device_power_on(handle) == -1);
        CHECK(librvk_change_label(handle, L"x") == -1);
        librvk_set_param_int(handle, LIBRVK_PARAM_TEXT, 1);
        librvk_set_single_setting(handle, L"Model", L"1");
        CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_MODE) == 0);
    }
    CHECK_TEXT(text, L"unchanged");
}

/* One command to the emulator's control port; its answer line in `answer`. */
static void control(const char *command, char *answer, size_t size)
{
    const char *port = getenv("RVK10_EMULATOR_CONTROL");
    struct sockaddr_in address;
    size_t length = 0;
    int link = socket(AF_INET, SOCK_STREAM, 0);
    answer[0] = 0;
    CHECK(port != NULL && link >= 0);
    if (!port || link < 0)
        return;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(link, (struct sockaddr *)&address, sizeof address) == 0 &&
        write(link, command, strlen(command)) == (ssize_t)strlen(command) && write(link, "\n", 1) == 1) {
        while (length + 1 < size && read(link, answer + length, 1) == 1 && answer[length] != '\n')
            ++length;
    }
    answer[length] = 0;
    close(link);
}

/* A handle whose librvk_open waits on a register that never finishes a command. */
struct Waiting {
    void *handle;
    int result;
};

static void *openInBackground(void *argument)
{
    struct Waiting *waiting = argument;
    waiting->result = librvk_open(waiting->handle);
    return NULL;
}

/* The emulator's pending timers (answers it holds back); -1 when the stats do not say. */
static int emulatorTimers(void)
{
    char answer[256];
    const char *timers;

    control("stats", answer, sizeof answer);
    timers = strstr(answer, " timers=");
    return timers ? atoi(timers + strlen(" timers=")) : -1;
}

/* Starts an open of a new handle on a thread of its own and returns once it waits for the
 * register, which holds the fiscal answer back (a timer of the emulator). An answer held back
 * for an earlier case stays among the timers for a day, so it is the count going up that says
 * the open waits, not timers other than none. */
static void startAWaitingOpen(struct Waiting *waiting, pthread_t *thread)
{
    char answer[256];
    int before;
    int timers = -1;
    int i;

    waiting->handle = NULL;
    waiting->result = 0;
    CHECK(librvk_create(&waiting->handle) == 0);
    CHECK(librvk_set_settings(waiting->handle, L"{\"Model\": 69, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 1}") == 0);
    useEmulator(waiting->handle);
    before = emulatorTimers();
    CHECK(before >= 0);
    control("executing fiscal", answer, sizeof answer);
    CHECK(strcmp(answer, "OK") == 0);
    CHECK(pthread_create(thread, NULL, openInBackground, waiting) == 0);
    for (i = 0; i < 4000; ++i) {
        timers = emulatorTimers();
        if (timers > before)
            break;
        usleep(5000);
    }
    CHECK(timers > before);
}

/* Waits for the open's thread; a safety net only, each caller has ended the wait. */
static void joinTheOpen(pthread_t thread, const char *after)
{
    struct timespec limit;

    clock_gettime(CLOCK_REALTIME, &limit);
    limit.tv_sec += 60;
    if (pthread_timedjoin_np(thread, NULL, &limit) != 0) {
        fprintf(stderr, "librvk_open still waits after %s\n", after);
        exit(1);
    }
}

/* librvk_close from another thread ends a call that waits for the register. */
static void closeEndsAWaitingCall(void)
{
    struct Waiting waiting;
    char answer[256];
    pthread_t thread;

    startAWaitingOpen(&waiting, &thread);
    CHECK(librvk_close(waiting.handle) == 0);
    joinTheOpen(thread, "librvk_close");
    CHECK(waiting.result == -1);
    CHECK(librvk_error_code(waiting.handle) == LIBRVK_ERROR_CONNECTION_DISABLED);
    CHECK(librvk_is_opened(waiting.handle) == 0);
    control("clear", answer, sizeof answer);
    librvk_destroy(&waiting.handle);
}

/* librvk_destroy from another thread while a call waits for the register: the destroy
 * returns without waiting for it, the handle is refused from then on, and the call goes on
 * in a live object until it returns (AddressSanitizer's build catches any use of freed
 * memory there). */
static void destroyWhileACallWaits(void)
{
    struct Waiting waiting;
    void *destroying;
    char answer[256];
    pthread_t thread;

    startAWaitingOpen(&waiting, &thread);
    destroying = waiting.handle;
    librvk_destroy(&destroying);
    CHECK(destroying == NULL);
    CHECK(librvk_is_opened(waiting.handle) == 0);
    CHECK(librvk_close(waiting.handle) == -1);
    /* The register still executes the command it holds the answer of (for a day): only the
     * destroy ends the open, which fails. The faults end for the cases after this one. */
    control("clear", answer, sizeof answer);
    joinTheOpen(thread, "librvk_destroy");
    CHECK(waiting.result == -1);
    CHECK(librvk_close(waiting.handle) == -1);
    CHECK(librvk_is_driver_locked(waiting.handle) == -1);
}

/* An id is taken only when every log file named after it can be made, rolled over and
 * compressed too: with the default log configuration the longest id is the one whose
 * compressed daily copy "device_debug-<id>.log.YYYY-MM-DD.gz" is 255 bytes long, and its
 * handle writes a log of its own; longer ids, up to a megabyte, are refused as bad ids. */
static void idsThatNameLogFiles(void)
{
    enum { kLongest = 255 - 31, kMegabyte = 1 << 20 };
    static const size_t refused[] = {kLongest + 1, 256, kMegabyte};
    wchar_t *id = calloc(kMegabyte + 1, sizeof(wchar_t));
    char path[1024];
    void *handle = NULL;
    FILE *file;
    size_t i;

    CHECK(id != NULL);
    if (!id)
        return;
    wmemset(id, L'k', kLongest);
    id[kLongest] = 0;
    CHECK(librvk_create_with_id(&handle, id) == 0 && handle != NULL);
    librvk_destroy(&handle);
    snprintf(path, sizeof path, "%s/suite10/logs/rvk10-%ls.log", home, id);
    file = fopen(path, "rb");
    CHECK(file != NULL);
    if (file) {
        char line[1024];
        int created = 0;
        while (fgets(line, sizeof line, file))
            created = created || strstr(line, "librvk_create_with_id") != NULL;
        CHECK(created);
        fclose(file);
    }
    for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        void *untouched = (void *)0x1234;
        wmemset(id, L'k', refused[i]);
        id[refused[i]] = 0;
        if (librvk_create_with_id(&untouched, id) != -2 || untouched != (void *)0x1234) {
            fprintf(stderr, "an id of %zu characters is taken\n", refused[i]);
            ++failures;
            if (untouched != (void *)0x1234)
                librvk_destroy(&untouched);
        }
    }
    free(id);
}

/* The descriptors the process has open. */
static int openDescriptors(void)
{
    DIR *folder = opendir("/proc/self/fd");
    struct dirent *entry;
    int count = 0;

    CHECK(folder != NULL);
    if (!folder)
        return -1;
    while ((entry = readdir(folder)) != NULL)
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count;
}

/* How many lines of the log file of an id hold the text. */
static int linesOfIdLogWith(const wchar_t *id, const char *text)
{
    char path[512];
    char line[1024];
    int count = 0;
    FILE *file;

    snprintf(path, sizeof path, "%s/suite10/logs/rvk10-%ls.log", home, id);
    file = fopen(path, "rb");
    if (!file)
        return -1;
    while (fgets(line, sizeof line, file))
        count += strstr(line, text) != NULL;
    fclose(file);
    return count;
}

/* Each id writes log files of its own (rvk10-<id>.log and the others). Handles made and
 * destroyed one after another under many ids leave none of those files open; an id used again
 * logs on into its files, after the lines of its first handle. */
static void logFilesOfIdsNoLongerInUse(void)
{
    enum { kIds = 500 };
    void *kept = NULL;
    void *handle = NULL;
    wchar_t id[32];
    int before;
    int after;
    int i;

    CHECK(librvk_create(&kept) == 0); /* the library stays in use throughout */
    CHECK(librvk_create_with_id(&handle, L"fd-warm-up") == 0);
    librvk_destroy(&handle);
    before = openDescriptors();
    for (i = 0; i < kIds; ++i) {
        swprintf(id, 32, L"fd-%d", i);
        CHECK(librvk_create_with_id(&handle, id) == 0);
        CHECK(librvk_log_write_ex(handle, L"FiscalPrinter", LIBRVK_LOG_INFO, L"kitchen line one") == 0);
        librvk_destroy(&handle);
    }
    after = openDescriptors();
    fprintf(stderr, "descriptors open over %d ids made and destroyed: %d -> %d\n", kIds, before, after);
    CHECK(after <= before + 2);

    /* Two handles of one id: the files stay open for the one left. */
    for (i = 0; i < 2; ++i) {
        void *first = NULL;
        void *second = NULL;
        CHECK(librvk_create_with_id(&first, L"fd-7") == 0);
        CHECK(librvk_create_with_id(&second, L"fd-7") == 0);
        librvk_destroy(i == 0 ? &first : &second);
        CHECK(librvk_log_write_ex(i == 0 ? second : first, L"FiscalPrinter", LIBRVK_LOG_INFO, L"kitchen line two") == 0);
        librvk_destroy(i == 0 ? &second : &first);
    }
    CHECK(linesOfIdLogWith(L"fd-7", "kitchen line one") == 1);
    CHECK(linesOfIdLogWith(L"fd-7", "kitchen line two") == 2);
    CHECK(linesOfIdLogWith(L"fd-7", "librvk_create_with_id") == 5);
    CHECK(linesOfIdLogWith(L"fd-7", "librvk_destroy") == 5);
    CHECK(linesOfIdLogWith(L"fd-0", "kitchen line one") == 1);
    CHECK(linesOfIdLogWith(L"fd-499", "kitchen line one") == 1);
    CHECK(openDescriptors() <= after);
    librvk_destroy(&kept);
}

/* Single settings of one handle set and read from several threads at once, beside applies of
 * them on another: every thread reads back what it set, and afterwards each name holds the
 * value last set under it. */
enum { kSettingThreads = 4, kSettingRounds = 2000 };

struct SettingWriter {
    void *handle;
    int index;
    int misread;
};

static void *setSettingsInBackground(void *argument)
{
    struct SettingWriter *writer = argument;
    wchar_t name[32];
    wchar_t value[32];
    wchar_t text[32];
    int round;

    for (round = 0; round < kSettingRounds; ++round) {
        /* A name of its own each round (the map grows under the other threads), and one
         * name that every thread sets. */
        swprintf(name, 32, L"Writer%d-%d", writer->index, round);
        swprintf(value, 32, L"%d", round);
        librvk_set_single_setting(writer->handle, name, value);
        swprintf(value, 32, L"%d:%d", writer->index, round);
        librvk_set_single_setting(writer->handle, L"SharedByWriters", value);
        swprintf(value, 32, L"%d", round);
        if (librvk_get_single_setting(writer->handle, name, text, 32) != (int)wcslen(value) + 1 || wcscmp(text, value) != 0)
            ++writer->misread;
    }
    return NULL;
}

static void singleSettingsFromSeveralThreads(void)
{
    struct SettingWriter writers[kSettingThreads];
    pthread_t threads[kSettingThreads];
    void *handle = NULL;
    wchar_t name[32];
    wchar_t value[32];
    wchar_t text[32];
    int applies = 0;
    int t;
    int round;

    CHECK(librvk_create(&handle) == 0);
    for (t = 0; t < kSettingThreads; ++t) {
        writers[t].handle = handle;
        writers[t].index = t;
        writers[t].misread = 0;
        CHECK(pthread_create(&threads[t], NULL, setSettingsInBackground, &writers[t]) == 0);
    }
    /* Applies rewrite every known setting of the map meanwhile. */
    for (applies = 0; applies < 200; ++applies)
        CHECK(librvk_apply_single_settings(handle) == 0);
    for (t = 0; t < kSettingThreads; ++t) {
        CHECK(pthread_join(threads[t], NULL) == 0);
        CHECK(writers[t].misread == 0);
        for (round = 0; round < kSettingRounds; ++round) {
            swprintf(name, 32, L"Writer%d-%d", t, round);
            swprintf(value, 32, L"%d", round);
            text[0] = 0;
            librvk_get_single_setting(handle, name, text, 32);
            if (wcscmp(text, value) != 0) {
                fprintf(stderr, "%ls holds \"%ls\", not \"%ls\"\n", name, text, value);
                ++failures;
            }
        }
    }
    /* The last value set under the shared name is the last one of the writer that set it. */
    text[0] = 0;
    librvk_get_single_setting(handle, L"SharedByWriters", text, 32);
    for (t = 0; t < kSettingThreads; ++t) {
        swprintf(value, 32, L"%d:%d", t, kSettingRounds - 1);
        if (wcscmp(text, value) == 0)
            break;
    }
    if (t == kSettingThreads) {
        fprintf(stderr, "the shared setting holds \"%ls\", no writer's last value\n", text);
        ++failures;
    }
    CHECK(librvk_get_single_setting(handle, LIBRVK_SETTING_MODEL, text, 32) > 1);
    librvk_destroy(&handle);
}

/* A destroyed handle stays refused although new handles are made (which may come at any
 * address the allocator likes). */
static void destroyedHandlesStayRefused(void)
{
    void *stale[16];
    void *live[16];
    int i;
    int j;

    for (i = 0; i < 16; ++i) {
        CHECK(librvk_create(&stale[i]) == 0);
        {
            void *destroying = stale[i];
            librvk_destroy(&destroying);
        }
        CHECK(librvk_create(&live[i]) == 0);
        librvk_set_single_setting(live[i], LIBRVK_SETTING_MODEL, L"69");
    }
    for (i = 0; i < 16; ++i) {
        CHECK(librvk_close(stale[i]) == -1);
        CHECK(librvk_is_driver_locked(stale[i]) == -1);
        for (j = 0; j < 16; ++j)
            CHECK(stale[i] != live[j]);
    }
    for (i = 0; i < 16; ++i)
        librvk_destroy(&live[i]);
}

/* Handles made and destroyed over and over give their memory back (the heap in use does not grow
 * with them), and every destroyed one stays refused, though newer handles may now live where it
 * lived; the handles made meanwhile all work. */
static void destroyedHandlesGiveTheirMemoryBack(void)
{
    enum { kWarmUp = 200, kCycles = 4000, kKept = 8 };
    void *kept = NULL;
    void *stale[kKept];
    size_t before;
    size_t after;
    int i;

    CHECK(librvk_create(&kept) == 0); /* the library stays in use throughout */
    for (i = 0; i < kWarmUp + kCycles; ++i) {
        void *handle = NULL;
        CHECK(librvk_create(&handle) == 0);
        librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"69");
        CHECK(librvk_is_driver_locked(handle) == 0);
        if (i % (kCycles / kKept) == 0 && i >= kWarmUp)
            stale[(i - kWarmUp) / (kCycles / kKept)] = handle;
        librvk_destroy(&handle);
        CHECK(handle == NULL);
        if (i + 1 == kWarmUp)
            before = mallinfo2().uordblks;
    }
    after = mallinfo2().uordblks;
    fprintf(stderr, "heap in use over %d handles made and destroyed: %zu -> %zu bytes\n", kCycles, before, after);
    /* Far less than one handle object's worth of memory per handle. */
    CHECK(after < before + kCycles * 8);
    for (i = 0; i < kKept; ++i) {
        CHECK(stale[i] != NULL);
        CHECK(librvk_close(stale[i]) == -1);
        CHECK(librvk_is_driver_locked(stale[i]) == -1);
    }
    CHECK(librvk_is_driver_locked(kept) == 0);
    librvk_destroy(&kept);
}

/* Settings nested deeper than any reader takes are refused as invalid settings (9). */
static void deeplyNestedSettings(void)
{
    static const size_t depths[] = {100, 5000, 200000};
    void *handle = NULL;
    size_t d;

    CHECK(librvk_create(&handle) == 0);
    for (d = 0; d < sizeof depths / sizeof depths[0]; ++d) {
        const size_t depth = depths[d];
        wchar_t *text = calloc(2 * depth + 32, sizeof(wchar_t));
        size_t at = 0;
        size_t i;
        CHECK(text != NULL);
        if (!text)
            continue;
        at += swprintf(text, 32, L"{\"Model\":69,\"x\":");
        for (i = 0; i < depth; ++i)
            text[at++] = L'[';
        for (i = 0; i < depth; ++i)
            text[at++] = L']';
        text[at++] = L'}';
        text[at] = 0;
        {
            const int result = librvk_set_settings(handle, text);
            /* A depth a reader takes is fine; a deeper one is error 9, never an internal error. */
            CHECK(result == 0 || librvk_error_code(handle) == LIBRVK_ERROR_INVALID_SETTINGS);
            CHECK(depth != 200000 || result == -1);
        }
        free(text);
    }
    librvk_destroy(&handle);
}

/* A JSON task's buyer data and passwords, and a buyer's tags, reach the driver's log masked. */
static void buyerDataStaysOutOfTheLog(void)
{
    static const char *const secrets[] = {"Olga Smirnova-Ca", "olga-ca@example.com", "Pw-Ca-8128"};
    void *handle = NULL;
    char path[256];
    char *log;
    long size;
    size_t i;
    FILE *file;

    CHECK(librvk_create(&handle) == 0);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA,
                         L"{\"type\":\"sell\",\"clientInfo\":{\"name\":\"Olga Smirnova-Ca\","
                         L"\"emailOrPhone\":\"olga-ca@example.com\"},\"password\":\"Pw-Ca-8128\"}");
    librvk_set_param_str(handle, 1227, L"Olga Smirnova-Ca");
    CHECK(librvk_process_json(handle) == -1); /* the handle is not open */
    librvk_destroy(&handle);
    snprintf(path, sizeof path, "%s/suite10/logs/rvk10.log", home);
    file = fopen(path, "rb");
    CHECK(file != NULL);
    if (!file)
        return;
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    log = calloc((size_t)size + 1, 1);
    CHECK(log != NULL && fread(log, 1, (size_t)size, file) == (size_t)size);
    fclose(file);
    if (!log)
        return;
    CHECK(strstr(log, "clientInfo") != NULL);
    for (i = 0; i < sizeof secrets / sizeof secrets[0]; ++i)
        if (strstr(log, secrets[i])) {
            fprintf(stderr, "the log holds %s\n", secrets[i]);
            ++failures;
        }
    free(log);
}

/* The constants of no enumeration, as a C program reads them from the header; the value that
 * stands for "all other values" of a universal counter is all 32 bits set, not -1. */
static void headerConstants(void)
{
    CHECK(LIBRVK_UCF_CALC_SUMS == 1 && LIBRVK_UCF_CALC_QUANTITIES == 2);
    CHECK(LIBRVK_UCF_CALC_SUMS_OTHERS == 4 && LIBRVK_UCF_CALC_QUANTITIES_OTHERS == 8);
    CHECK((long long)LIBRVK_UC_OTHERS == 4294967295LL);
    CHECK(LIBRVK_UC_OTHERS > 0);
    CHECK(LIBRVK_FT_STRING_NULL_TERM == 4 && LIBRVK_EXTERNAL_DEVICE_BARCODE_SCANNER == 3);
}

int main(void)
{
    makeHome(home);
    headerConstants();
    lifeCycle();
    parameters();
    utilities();
    doublesUnderADecimalCommaLocale();
    refusedHandles();
    idsThatNameLogFiles();
    logFilesOfIdsNoLongerInUse();
    singleSettingsFromSeveralThreads();
    destroyedHandlesStayRefused();
    destroyedHandlesGiveTheirMemoryBack();
    deeplyNestedSettings();
    closeEndsAWaitingCall();
    destroyWhileACallWaits();
    buyerDataStaysOutOfTheLog();
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
