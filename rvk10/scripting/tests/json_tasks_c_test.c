/*
 * JSON tasks through the C interface, as a C program hands them to the library: a protocol 5.0
 * register (the emulator beside the test, RVK10_EMULATOR_PORT) runs cash and report tasks of the
 * built-in scripts and method calls; every validator message; malformed tasks each answered
 * with their error while the handle keeps working; a user script of the scripts folder in
 * place of a built-in one, and task types that would be paths refused.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "../../tests/c_test_support.h"
#include "librvk10.h"

static wchar_t answer[65536];
static wchar_t description[1024];

/* Runs one task text; answers the entry's result and leaves the answer and the error text. */
static int run(void *handle, const wchar_t *task)
{
    int result;
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, task);
    result = librvk_process_json(handle);
    answer[0] = 0;
    librvk_get_param_str(handle, LIBRVK_PARAM_JSON_DATA, answer, 65536);
    librvk_error_description(handle, description, 1024);
    return result;
}

/* A task that must answer exactly the given JSON text. */
static void expectAnswer(void *handle, const wchar_t *task, const wchar_t *expected)
{
    if (run(handle, task) != 0) {
        fprintf(stderr, "task %ls failed: %d %ls\n", task, librvk_error_code(handle), description);
        ++failures;
        return;
    }
    CHECK_TEXT(answer, expected);
}

/* A task that must fail with the code and, when given, the error text. */
static void expectError(void *handle, const wchar_t *task, int code, const wchar_t *text)
{
    CHECK(run(handle, task) == -1);
    if (librvk_error_code(handle) != code) {
        fprintf(stderr, "task %.200ls: error %d (%ls), expected %d\n", task, librvk_error_code(handle), description, code);
        ++failures;
    }
    if (text)
        CHECK_TEXT(description, text);
}

static void cashAndReports(void *handle)
{
    expectAnswer(handle, L"{\"type\": \"cashIn\", \"cashSum\": 250.5}", L"{\"counters\":{\"cashSum\":250.5}}");
    CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_IS_USER_SCRIPT) == 0);
    expectAnswer(handle, L"{\"type\": \"cashOut\", \"cashSum\": 50.25, \"operator\": {}}",
                 L"{\"counters\":{\"cashSum\":200.25}}");
    expectAnswer(handle, L"{\"type\": \"reportX\", \"operator\": {\"name\": \"Кассир Иванова\"}}", L"");
    expectAnswer(handle, L"{\"type\": \"lineFeed\", \"anything\": [1]}", L"");
    /* An array of tasks, one after another. */
    CHECK(run(handle, L"[{\"type\": \"cashIn\", \"cashSum\": 10}, {\"type\": \"cashOut\", \"cashSum\": 0.25}]") == 0);
    expectAnswer(handle, L"{\"type\": \"cashIn\", \"cashSum\": 0.5}", L"{\"counters\":{\"cashSum\":210.5}}");
    /* Queries, answered key by key from the register's status. */
    expectAnswer(handle, L"{\"type\": \"getCashDrawerStatus\"}",
                 L"{\"cashDrawerStatus\":{\"cashDrawerOpened\":true},\"counters\":{\"cashSum\":210.5}}");
    CHECK(run(handle, L"{\"type\": \"getDeviceStatus\"}") == 0);
    CHECK(wcsstr(answer, L"{\"deviceStatus\":{\"blocked\":false,\"cashDrawerOpened\":true,\"coverOpened\":false,"
                         L"\"currentDateTime\":\"") == answer);
    CHECK(wcsstr(answer, L"\"fiscal\":true,\"fnFiscal\":true,\"fnPresent\":true,\"paperPresent\":true,\"shift\":\"opened\"}}") != NULL);
    CHECK(run(handle, L"{\"type\": \"getShiftStatus\"}") == 0);
    CHECK(wcsstr(answer, L"{\"shiftStatus\":{\"expiredTime\":\"") == answer && wcsstr(answer, L"\"state\":\"opened\"}}") != NULL);
    /* A sale of two positions paid by card and in cash: registered, answered with the fiscal
     * storage's document (its time and fiscal sign are the register's own), and the cash payment
     * lands in the drawer. */
    CHECK(run(handle, L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"operator\": {\"name\": \"Кассир\"}, "
                         L"\"items\": [{\"type\": \"text\", \"text\": \"Стол 12\"}, {\"type\": \"position\", \"name\": \"Чай\", \"price\": 50, \"quantity\": 2, "
                         L"\"amount\": 100, \"tax\": {\"type\": \"vat20\"}}, {\"type\": \"position\", \"name\": \"Торт\", "
                         L"\"price\": 120.5, \"quantity\": 1, \"amount\": 120.5, \"tax\": {\"type\": \"vat10\"}}], "
                         L"\"payments\": [{\"type\": \"cash\", \"sum\": 100}, "
                         L"{\"type\": \"electronically\", \"sum\": 120.5}]}") == 0);
    CHECK(wcsstr(answer, L"{\"fiscalParams\":{\"fiscalDocumentDateTime\":\"") == answer);
    CHECK(wcsstr(answer, L"\"fiscalDocumentNumber\":44,\"fiscalDocumentSign\":\"") != NULL);
    CHECK(wcsstr(answer, L"\"fiscalReceiptNumber\":1,\"fnNumber\":\"9999078900012345\",\"fnsUrl\":\"www.nalog.gov.ru\","
                         L"\"registrationNumber\":\"0000000001012345\",\"shiftNumber\":1,\"total\":220.5},"
                         L"\"warnings\":{}}") != NULL);
    expectAnswer(handle, L"{\"type\": \"getCashDrawerStatus\"}",
                 L"{\"cashDrawerStatus\":{\"cashDrawerOpened\":true},\"counters\":{\"cashSum\":310.5}}");
    expectError(handle, L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"items\": [{\"type\": \"position\", "
                        L"\"name\": \"Вода\", \"price\": 10, \"quantity\": 1, \"amount\": 10}], "
                        L"\"payments\": [{\"type\": \"cash\", \"sum\": 5}]}",
                LIBRVK_ERROR_NOT_FULLY_PAID, L"Чек оплачен не полностью");
    /* A non-fiscal document of text lines and a barcode. */
    expectAnswer(handle, L"{\"type\": \"nonFiscal\", \"items\": [{\"type\": \"text\", \"text\": \"Стол 12\", "
                         L"\"alignment\": \"center\", \"doubleWidth\": true}, {\"type\": \"position\"}, "
                         L"{\"type\": \"barcode\", \"barcode\": \"4600000000008\", \"barcodeType\": \"EAN13\"}]}", L"");
    /* A method call with typed parameters; its answer lists the output parameters. */
    CHECK(run(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_query_data\", "
                      L"\"params\": [{\"id\": 65587, \"type\": 0, \"value\": 1}]}") == 0);
    CHECK_TEXT(answer, L"{\"params\":[{\"id\":65613,\"type\":1,\"value\":310.5}]}");
    expectAnswer(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_line_feed\", \"params\": []}", L"");
    expectError(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_open\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
                L"Ошибка парсинга запроса (некорректное значение поля \"methodName\" (librvk_open))");
    expectError(handle, L"{\"type\": \"methodCall\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
                L"Ошибка парсинга запроса (некорректное значение поля \"methodName\" ())");
    /* A report the register does not have: its error with the register's text. */
    expectError(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_report\", "
                        L"\"params\": [{\"id\": 65546, \"type\": 0, \"value\": 11}]}", LIBRVK_ERROR_NOT_SUPPORTED, NULL);
}

static void validatorMessages(void *handle)
{
    static const struct {
        const wchar_t *task;
        const wchar_t *text;
    } cases[] = {
        {L"{\"type\": \"cashIn\"}", L"Поле \"cashSum\" отсутствует"},
        {L"{\"type\": \"cashIn\", \"cashSum\": \"100\"}", L"Поле \"cashSum\" имеет неверный тип (ожидается \"number\")"},
        {L"{\"type\": \"cashIn\", \"cashSum\": 1, \"operator\": {\"vatin\": \"1\"}}", L"Поле \"operator.name\" отсутствует"},
        {L"{\"type\": \"cashOut\", \"cashSum\": 1, \"preItems\": [{\"type\": \"text\", \"alignment\": \"middle\"}]}",
         L"Некорректное значение поля \"preItems[0].alignment\" (middle)"},
        {L"{\"type\": \"printDocumentsFromJournal\", \"filter\": \"date\", \"from\": 1, \"to\": 2}",
         L"Некорректное значение поля \"filter\" (date)"},
        {L"{\"type\": \"sell\", \"items\": [], \"payments\": [{\"type\": 5, \"sum\": 1}]}",
         L"Поле \"payments[0].type\" имеет неверный тип (ожидается \"string\")"},
        {L"{\"type\": \"sell\", \"taxationType\": \"usn\", \"items\": [], \"payments\": []}",
         L"Некорректное значение поля \"taxationType\" (usn)"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"text\"}, {\"type\": \"position\", \"quantity\": 1, \"amount\": 1}], "
         L"\"payments\": []}", L"Поле \"items[1].price\" отсутствует"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "
         L"\"paymentMethod\": 4}], \"payments\": []}",
         L"Поле \"items[0].paymentMethod\" имеет неверный тип (ожидается \"string|undefined\")"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "
         L"\"paymentMethod\": \"x4\"}], \"payments\": []}", L"Некорректное значение поля \"items[0].paymentMethod\" (x4)"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "
         L"\"tax\": {\"type\": \"vat99\"}}], \"payments\": []}", L"Некорректное значение поля \"items[0].tax.type\" (vat99)"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "
         L"\"productCodes\": {\"ean13\": \"1\", \"codes\": [\"2\"]}}], \"payments\": []}",
         L"Некорректное значение поля \"items[0].productCodes.codes[]\" (collision of array and tags)"},
        {L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "
         L"\"nomenclatureCode\": {\"type\": \"furs\"}}], \"payments\": []}",
         L"Поле \"items[0].nomenclatureCode.serial\" отсутствует"},
        {L"{\"type\": \"sell\", \"items\": [], \"payments\": [], \"operationInfo\": {\"dateTime\": \"2024-03-15\"}}",
         L"Некорректное значение поля \"operationInfo.dateTime\" (2024-03-15)"},
        {L"{\"type\": \"sell\", \"items\": {}}", L"Поле \"items\" имеет неверный тип (ожидается \"array\")"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        expectError(handle, cases[i].task, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, cases[i].text);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, cases[0].task);
    CHECK(librvk_validate_json(handle) == -1 && librvk_error_code(handle) == LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"cashIn\", \"cashSum\": 1}");
    CHECK(librvk_validate_json(handle) == 0);
}

/* head, count times unit, tail: a new text. */
static wchar_t *repeated(const wchar_t *head, const wchar_t *unit, size_t count, const wchar_t *tail)
{
    size_t heads = wcslen(head), units = wcslen(unit), tails = wcslen(tail);
    wchar_t *text = calloc(heads + units * count + tails + 1, sizeof(wchar_t));
    size_t i;
    wmemcpy(text, head, heads);
    for (i = 0; i < count; ++i)
        wmemcpy(text + heads + i * units, unit, units);
    wmemcpy(text + heads + count * units, tail, tails);
    return text;
}

static void malformedTasks(void *handle)
{
    wchar_t *deep = repeated(L"", L"[", 5000, L"");
    wchar_t *deepObject = repeated(L"{\"type\": \"cashIn\", \"cashSum\": 1, \"x\": ", L"[", 900, L"");
    wchar_t *huge = repeated(L"{\"type\": \"cashIn\", \"cashSum\": \"", L"Ж", 1 << 20, L"\"}");
    const wchar_t broken[] = {L'{', L'"', L't', L'y', L'p', L'e', L'"', L':', L'"', 0xD800, L'"', L'}', 0};
    const struct {
        const wchar_t *task;
        int code;
    } cases[] = {
        {L"{", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"not json", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"5", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"{\"type\": 5}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"[{\"type\": \"cashIn\", \"cashSum\": 1}, 7]", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", \"params\": [{\"id\": \"x\", \"type\": 0}]}",
         LIBRVK_ERROR_INTERNAL},
        {L"{\"type\": \"methodCall\", \"methodName\": 5}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {deep, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {deepObject, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {huge, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {broken, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"{\"type\": \"../json_sell\"}", LIBRVK_ERROR_INVALID_SCRIPT_NAME},
        {L"{\"type\": \"sell/x\"}", LIBRVK_ERROR_INVALID_SCRIPT_NAME},
        {L"{\"type\": \"unknownTask\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        expectError(handle, cases[i].task, cases[i].code, NULL);
        /* The handle still works. */
        expectAnswer(handle, L"{\"type\": \"reportX\"}", L"");
    }
    free(deep);
    free(deepObject);
    free(huge);
}

static void userScripts(void *handle, const char *folder)
{
    char path[512];
    FILE *file;
    snprintf(path, sizeof path, "%s/json_sell.js", folder);
    file = fopen(path, "w");
    CHECK(file != NULL);
    if (!file)
        return;
    fputs("function execute(task) { return Rvk.ok({sold: task.items.length, by: 'user'}); }\n", file);
    fclose(file);
    expectAnswer(handle, L"{\"type\": \"sell\", \"items\": [1, 2]}", L"{\"by\":\"user\",\"sold\":2}");
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_IS_USER_SCRIPT) == 1);
    expectError(handle, L"{\"type\": \"./json_sell\"}", LIBRVK_ERROR_INVALID_SCRIPT_NAME, NULL);
    /* An uploaded script of the type wins over the user file. */
    librvk_set_param_int(handle, LIBRVK_PARAM_SCRIPT_TYPE, LIBRVK_SCRIPT_JSON);
    librvk_set_param_str(handle, LIBRVK_PARAM_SCRIPT_NAME, L"sell");
    librvk_set_param_str(handle, LIBRVK_PARAM_SCRIPT_CODE, L"function execute() { return Rvk.ok('uploaded'); }");
    CHECK(librvk_upload_driver_script(handle) == 0);
    expectAnswer(handle, L"{\"type\": \"sell\"}", L"\"uploaded\"");
    CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_IS_USER_SCRIPT) == 0);
}

static char home[] = "/tmp/rvk10-json-c-XXXXXX";

int main(void)
{
    void *handle = NULL;
    wchar_t text[512];
    const char *port = getenv("RVK10_EMULATOR_PORT");
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    CHECK(librvk_create(&handle) == 0);
    swprintf(text, 512, L"%s", port ? port : "0");
    librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"500");
    librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"2");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, text);
    swprintf(text, 512, L"%s", home);
    librvk_set_single_setting(handle, LIBRVK_SETTING_SCRIPTS_PATH, text);
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK(librvk_open(handle) == 0);
    cashAndReports(handle);
    validatorMessages(handle);
    malformedTasks(handle);
    userScripts(handle, home);
    librvk_close(handle);
    librvk_destroy(&handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
