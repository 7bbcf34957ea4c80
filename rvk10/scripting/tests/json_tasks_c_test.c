/*
 * JSON tasks through the C interface, as a C program hands them to the library: a protocol 5.0
 * register (the emulator beside the test, RVK10_EMULATOR_PORT) runs cash and report tasks of the
 * built-in scripts and method calls; every validator message; malformed tasks each answered
 * with their error while the handle keeps working; a user script of the scripts folder in
 * place of a built-in one, and task types that would be paths refused; no task sees the globals
 * of the one before it.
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

/* The parameters of one marking code. */
#define MARKED_CODE L"{\"imc\": \"MDEwNDYwNzQyODc1ODUwMDIxc2JuUi1aZGVLRT0=\", \"itemEstimatedStatus\": \"itemPieceSold\", " \
                    L"\"imcModeProcessing\": 0}"

/* The register's own payment types 5..9 (it has ten), none used here. */
#define USER_PAYMENTS L",\"userPaymentType-5\":0,\"userPaymentType-6\":0,\"userPaymentType-7\":0,\"userPaymentType-8\":0," \
                      L"\"userPaymentType-9\":0"
/* The payment sums of a receipt type without receipts. */
#define NO_PAYMENTS L"\"cash\":0,\"credit\":0,\"electronically\":0,\"other\":0,\"prepaid\":0" USER_PAYMENTS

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
    /* A sale with buyer, agent and supplier data, and the size check of a sale. */
    CHECK(run(handle, L"{\"type\": \"sell\", \"clientInfo\": {\"emailOrPhone\": \"a@b.ru\", \"name\": \"ООО Ромашка\"}, "
                         L"\"supplierInfo\": {\"phones\": [\"+7222\"]}, \"items\": [{\"type\": \"position\", \"name\": \"Сыр\", "
                         L"\"price\": 10, \"quantity\": 1, \"amount\": 10, \"agentInfo\": {\"agents\": [\"attorney\"]}, "
                         L"\"supplierInfo\": {\"name\": \"Поставщик\", \"vatin\": \"500100732259\"}}], "
                         L"\"payments\": [{\"type\": \"cash\", \"sum\": 10}]}") == 0);
    CHECK(wcsstr(answer, L"{\"fiscalParams\":{") == answer && wcsstr(answer, L"\"total\":10}") != NULL);
    /* Corrections on a register of format 1.2 (the new form): a sale correction with its position
     * registers a document; one without positions is refused before anything is sent. */
    CHECK(run(handle, L"{\"type\": \"sellCorrection\", \"correctionType\": \"self\", \"correctionBaseName\": \"Акт\", "
                      L"\"correctionBaseDate\": \"2023.11.05\", \"items\": [{\"type\": \"position\", \"name\": \"Вода\", "
                      L"\"price\": 5, \"quantity\": 1, \"amount\": 5}], \"payments\": [{\"type\": \"cash\", \"sum\": 5}]}") == 0);
    CHECK(wcsstr(answer, L"{\"fiscalParams\":{") == answer);
    expectError(handle, L"{\"type\": \"buyReturnCorrection\", \"payments\": []}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
                L"Поле \"items\" отсутствует");
    /* Marking codes checked online by the register's engine: every code answered in its own item;
     * the marked sale of 10 in cash is registered with the results beside it. */
    CHECK(run(handle, L"{\"type\": \"validateMarks\", \"params\": [" MARKED_CODE L"]}") == 0);
    CHECK(wcsstr(answer, L"[{\"") == answer && wcsstr(answer, L"}]") != NULL);
    CHECK(run(handle, L"{\"type\": \"sell\", \"validateMarkingCodes\": true, \"items\": [{\"type\": \"position\", "
                      L"\"name\": \"Сыр\", \"price\": 10, \"quantity\": 1, \"amount\": 10, \"imcParams\": " MARKED_CODE L"}], "
                      L"\"payments\": [{\"type\": \"cash\", \"sum\": 10}]}") == 0);
    CHECK(wcsstr(answer, L"\"validateMarks\":[{") != NULL);
    /* The size check registers nothing: the register answers the size, or refuses the virtual mode
     * it does not have. */
    if (run(handle, L"{\"type\": \"sell\", \"checkSize\": true, \"items\": [{\"type\": \"position\", \"name\": \"Сыр\", "
                    L"\"price\": 10, \"quantity\": 1, \"amount\": 10}], \"payments\": [{\"type\": \"cash\", \"sum\": 10}]}") == 0)
        CHECK(wcsstr(answer, L"{\"receiptPercentageSize\":") == answer);
    else
        CHECK(librvk_error_code(handle) == LIBRVK_ERROR_NOT_SUPPORTED);
    /* A re-registration during an open shift is refused before anything changes. */
    expectError(handle, L"{\"type\": \"changeRegistrationParameters\", \"changeInfoReasons\": [2], "
                        L"\"organization\": {\"name\": \"ООО Ромашка\"}, \"device\": {\"ffdVersion\": \"1.2\"}, "
                        L"\"ofd\": {\"host\": \"127.0.0.1\", \"port\": 7777}}",
                LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT, L"Смена открыта, операция невозможна");
    /* Settings read one by one, each answered in its own entry (this register reads none by
     * number), and the settings layout. */
    CHECK(run(handle, L"{\"type\": \"getDeviceParameters\", \"keys\": [273, 999999]}") == 0);
    CHECK(wcsstr(answer, L"{\"deviceParameters\":[{") == answer && wcsstr(answer, L"\"key\":999999}]}") != NULL);
    CHECK(run(handle, L"{\"type\": \"getParametersLayout\"}") == 0 && (answer[0] == L'{' || answer[0] == L'['));
    /* The register's counters, key by key after the documents above. */
    expectAnswer(handle, L"{\"type\": \"getShiftTotals\"}",
                 L"{\"shiftTotals\":{\"cashDrawer\":{\"sum\":335.5},\"income\":{\"count\":3,\"sum\":261},"
                 L"\"outcome\":{\"count\":2,\"sum\":50.5},\"receipts\":{"
                 L"\"buy\":{\"count\":0,\"payments\":{" NO_PAYMENTS L"},\"sum\":0},"
                 L"\"buyReturn\":{\"count\":0,\"payments\":{" NO_PAYMENTS L"},\"sum\":0},"
                 L"\"sell\":{\"count\":3,\"payments\":{\"cash\":120,\"credit\":0,\"electronically\":120.5,"
                 L"\"other\":0,\"prepaid\":0" USER_PAYMENTS L"},\"sum\":240.5},"
                 L"\"sellReturn\":{\"count\":0,\"payments\":{" NO_PAYMENTS L"},\"sum\":0}},\"shiftNumber\":1}}");
    expectAnswer(handle, L"{\"type\": \"getOverallTotals\"}",
                 L"{\"overallTotals\":{\"receipts\":{\"buy\":{\"sum\":0},\"buyReturn\":{\"sum\":0},"
                 L"\"sell\":{\"sum\":245.5},\"sellReturn\":{\"sum\":0}}}}");
    CHECK(run(handle, L"{\"type\": \"getDepartmentSum\"}") == 0);
    /* The sale correction's position counts in its department too. */
    CHECK(wcsstr(answer, L"{\"departmentSum\":{\"department1\":{\"buy\":0,\"buyReturn\":0,\"sell\":245.5,"
                         L"\"sellReturn\":0},\"department2\":{\"buy\":0,") == answer);
    CHECK(wcsstr(answer, L"\"department5\":{\"buy\":0,\"buyReturn\":0,\"sell\":0,\"sellReturn\":0}}}") != NULL);
    /* The marking state read whatever the storage answers; the server's ping tells its failure
     * inside the answer. */
    CHECK(run(handle, L"{\"type\": \"checkImcTime\"}") == 0 && wcsstr(answer, L"{\"fmCheckTime\":") == answer);
    CHECK(run(handle, L"{\"type\": \"checkImcWorkState\"}") == 0 && wcsstr(answer, L"{\"ecr\":{\"stage\":") == answer);
    CHECK(run(handle, L"{\"type\": \"pingIsm\", \"timeout\": 0}") == 0 && wcsstr(answer, L"{\"driverError\":{\"code\":") == answer);
    /* Tasks built on the storage's documents and records: they answer, or the storage's refusal
     * where the emulator holds no such data (their full answers are shown on the recording host). */
    {
        static const wchar_t *storageTasks[] = {
            L"{\"type\": \"getRegistrationInfo\"}", L"{\"type\": \"getFnDocument\", \"fiscalDocumentNumber\": 1}",
            L"{\"type\": \"ofdExchangeStatus\"}", L"{\"type\": \"ismExchangeStatus\"}",
            L"{\"type\": \"reportOfdExchangeStatus\"}"};
        size_t k;
        for (k = 0; k < sizeof storageTasks / sizeof storageTasks[0]; ++k) {
            if (run(handle, storageTasks[k]) == 0)
                continue;
            /* The emulator's storage keeps no registration attributes and lacks the storage's document
             * commands: the device answers what the storage gave, never a made-up document. */
            const int code = librvk_error_code(handle);
            if (code != LIBRVK_ERROR_NOT_SUPPORTED && code != LIBRVK_ERROR_FN_NO_MORE_DATA && code != LIBRVK_ERROR_FN_INVALID_FORMAT) {
                fprintf(stderr, "task %ls: error %d (%ls), expected an answer or the storage's refusal\n",
                        storageTasks[k], code, description);
                ++failures;
            }
            fprintf(stderr, "skipped %ls: %ls\n", storageTasks[k], description);
        }
    }
    /* A non-fiscal document of text lines and a barcode. */
    expectAnswer(handle, L"{\"type\": \"nonFiscal\", \"items\": [{\"type\": \"text\", \"text\": \"Стол 12\", "
                         L"\"alignment\": \"center\", \"doubleWidth\": true}, {\"type\": \"position\"}, "
                         L"{\"type\": \"barcode\", \"barcode\": \"4600000000008\", \"barcodeType\": \"EAN13\"}]}", L"");
    /* A QR code with a line beside it: the register lists its templates but cannot run them, so
     * the line is printed over the code. */
    expectAnswer(handle, L"{\"type\": \"nonFiscal\", \"items\": [{\"type\": \"barcode\", \"barcode\": \"https://127.0.0.1/r\", "
                         L"\"barcodeType\": \"QR\", \"overlay\": [{\"type\": \"text\", \"text\": \"Стол 12\", \"font\": 2}]}]}", L"");
    /* A method call with typed parameters; its answer lists the output parameters. */
    CHECK(run(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_query_data\", "
                      L"\"params\": [{\"id\": 65587, \"type\": 0, \"value\": 1}]}") == 0);
    CHECK_TEXT(answer, L"{\"params\":[{\"id\":65613,\"type\":1,\"value\":335.5}]}");
    expectAnswer(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_line_feed\", \"params\": []}", L"");
    expectError(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_open\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
                L"Ошибка парсинга запроса (некорректное значение поля \"methodName\" (librvk_open))");
    expectError(handle, L"{\"type\": \"methodCall\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
                L"Ошибка парсинга запроса (некорректное значение поля \"methodName\" ())");
    /* A report the register does not have: its error with the register's text. */
    expectError(handle, L"{\"type\": \"methodCall\", \"methodName\": \"librvk_report\", "
                        L"\"params\": [{\"id\": 65546, \"type\": 0, \"value\": 11}]}", LIBRVK_ERROR_NOT_SUPPORTED, NULL);
}

/* The head of a sale task with one position, open for more keys of the position. */
#define POSITION L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"price\": 1, \"quantity\": 1, \"amount\": 1, "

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
        {L"{\"type\": \"registration\", \"organization\": {}, \"device\": {\"ffdVersion\": \"1.2\"}, \"ofd\": {}}",
         L"Поле \"organization\" отсутствует"},
        {L"{\"type\": \"fnChange\", \"organization\": {\"taxationTypes\": [\"envd\"]}}",
         L"Некорректное значение поля \"organization.taxationTypes[0]\" (envd)"},
        {L"{\"type\": \"validateMarks\", \"params\": [{\"imc\": \"AQID\"}]}",
         L"Поле \"params[0].itemEstimatedStatus\" отсутствует"},
        {L"{\"type\": \"sellCorrection\", \"correctionBaseDate\": \"05.11\", \"payments\": []}",
         L"Некорректное значение поля \"correctionBaseDate\" (05.11)"},
        {L"{\"type\": \"getFnDocument\"}", L"Поле \"fiscalDocumentNumber\" отсутствует"},
        /* Agent, supplier, sales notice, marking and industry data. */
        {POSITION L"\"agentInfo\": {\"payingAgent\": {\"phones\": [\"1\", 2]}}}], \"payments\": []}",
         L"Поле \"items[0].agentInfo.payingAgent.phones[1]\" имеет неверный тип (ожидается \"string\")"},
        {L"{\"type\": \"sell\", \"agentInfo\": {\"agents\": [\"spy\"]}, \"items\": [], \"payments\": []}",
         L"Некорректное значение поля \"agentInfo.agents[0]\" (spy)"},
        {L"{\"type\": \"sell\", \"supplierInfo\": {\"supplierPrint\": 1}, \"items\": [], \"payments\": []}",
         L"Поле \"supplierInfo.supplierPrint\" имеет неверный тип (ожидается \"boolean|undefined\")"},
        {L"{\"type\": \"sell\", \"salesNotice\": {\"userAttribute\": {\"name\": 1}}, \"items\": [], \"payments\": []}",
         L"Поле \"salesNotice.userAttribute.name\" имеет неверный тип (ожидается \"string|undefined\")"},
        {POSITION L"\"imcParams\": {\"imcType\": 5}}], \"payments\": []}", L"Поле \"items[0].imcParams.imc\" отсутствует"},
        {POSITION L"\"imcParams\": {\"imc\": \"x\", \"imcBarcode\": \"@@\"}}], \"payments\": []}",
         L"Некорректное значение поля \"items[0].imcParams.imcBarcode\" (not-base64-string)"},
        {POSITION L"\"imcParams\": {\"imc\": \"x\", \"itemInfoCheckResult\": {\"imcCheckFlag\": true}}}], \"payments\": []}",
         L"Поле \"items[0].imcParams.itemInfoCheckResult.imcCheckResult\" отсутствует"},
        {POSITION L"\"industryInfo\": [{\"date\": \"15/03\"}]}], \"payments\": []}",
         L"Некорректное значение поля \"items[0].industryInfo.date\" (15/03)"},
        {POSITION L"\"customParameters\": [{\"id\": \"1\", \"value\": \"a\"}]}], \"payments\": []}",
         L"Поле \"items[0].customParameters.id\" имеет неверный тип (ожидается \"number\")"},
        /* Plain positions are told valid without the field checks: each field they read still fails. */
        {POSITION L"\"exciseSum\": -1}], \"payments\": []}", L"Некорректное значение поля \"items[0].exciseSum\" (-1)"},
        {POSITION L"\"ucUserParam5\": \"1\"}], \"payments\": []}",
         L"Поле \"items[0].ucUserParam5\" имеет неверный тип (ожидается \"number|undefined\")"},
        {POSITION L"\"tax\": {\"type\": \"vat20\", \"sum\": \"1\"}}], \"payments\": []}",
         L"Поле \"items[0].tax.sum\" имеет неверный тип (ожидается \"number|undefined\")"},
        {POSITION L"\"tax\": []}], \"payments\": []}", L"Поле \"items[0].tax.type\" отсутствует"},
        {POSITION L"\"measurementUnit\": true}], \"payments\": []}",
         L"Поле \"items[0].measurementUnit\" имеет неверный тип (ожидается \"number|string|undefined\")"},
        {POSITION L"\"positionForm\": \"x\"}], \"payments\": []}", L"Некорректное значение поля \"items[0].positionForm\" (x)"},
        {POSITION L"\"paymentMethod\": \"4\", \"positionForm\": true}], \"payments\": []}",
         L"Поле \"items[0].positionForm\" имеет неверный тип (ожидается \"string|number|undefined\")"},
        {POSITION L"\"name\": \"a\"}, {\"type\": \"position\", \"price\": 1, \"amount\": 1}], \"payments\": []}",
         L"Поле \"items[1].quantity\" отсутствует"},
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
        const wchar_t *text; /* the error text, when it matters */
    } cases[] = {
        {L"{", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {L"not json", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {L"", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {L"5", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        /* A type that is no text is no type. */
        {L"{\"type\": 5}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"{\"type\": null}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"{\"type\": [\"sell\"]}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"[{\"type\": \"cashIn\", \"cashSum\": 1}, 7]", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", \"params\": [{\"id\": \"x\", \"type\": 0}]}",
         LIBRVK_ERROR_INTERNAL, NULL},
        {L"{\"type\": \"methodCall\", \"methodName\": 5}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {deep, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {deepObject, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {huge, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {broken, LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        /* A type that no script file could be named after: refused by its value, no file looked for. */
        {L"{\"type\": \"../json_sell\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
         L"Ошибка парсинга запроса (некорректное значение поля \"type\" (../json_sell))"},
        {L"{\"type\": \"sell/x\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
         L"Ошибка парсинга запроса (некорректное значение поля \"type\" (sell/x))"},
        {L"{\"type\": \"\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, L"Ошибка парсинга запроса (некорректное значение поля \"type\" ())"},
        {L"{\"type\": \"sell x\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
        {L"{\"type\": \"unknownTask\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        expectError(handle, cases[i].task, cases[i].code, cases[i].text);
        /* The handle still works. */
        expectAnswer(handle, L"{\"type\": \"reportX\"}", L"");
    }
    free(deep);
    free(deepObject);
    free(huge);
}

static void userScripts(void *handle, const char *folder)
{
    writeScript(folder, "json_sell.js", "function execute(task) { return Rvk.ok({sold: task.items.length, by: 'user'}); }\n");
    expectAnswer(handle, L"{\"type\": \"sell\", \"items\": [1, 2]}", L"{\"by\":\"user\",\"sold\":2}");
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_IS_USER_SCRIPT) == 1);
    expectError(handle, L"{\"type\": \"./json_sell\"}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, NULL);
    /* An uploaded script of the type wins over the user file. */
    librvk_set_param_int(handle, LIBRVK_PARAM_SCRIPT_TYPE, LIBRVK_SCRIPT_JSON);
    librvk_set_param_str(handle, LIBRVK_PARAM_SCRIPT_NAME, L"sell");
    librvk_set_param_str(handle, LIBRVK_PARAM_SCRIPT_CODE, L"function execute() { return Rvk.ok('uploaded'); }");
    CHECK(librvk_upload_driver_script(handle) == 0);
    expectAnswer(handle, L"{\"type\": \"sell\"}", L"\"uploaded\"");
    CHECK(librvk_is_param_available(handle, LIBRVK_PARAM_IS_USER_SCRIPT) == 0);
}

/* The handle keeps its script engine between tasks: a task never sees what the one before
 * it defined, a built-in one (reportX defines validateTask, checks and steps) or a user one. */
static void cleanGlobals(void *handle, const char *folder)
{
    const wchar_t *clean = L"{\"checks\":\"undefined\",\"leak\":\"undefined\",\"steps\":\"undefined\","
                           L"\"validateTask\":\"undefined\"}";
    writeScript(folder, "json_probe.js",
                "function execute() { return Rvk.ok({validateTask: typeof validateTask, checks: typeof checks, "
                "steps: typeof steps, leak: typeof leak}); }\n");
    writeScript(folder, "json_leaky.js", "leak = 1;\nfunction execute() { return Rvk.ok(); }\n");
    expectAnswer(handle, L"{\"type\": \"reportX\"}", L"");
    expectAnswer(handle, L"{\"type\": \"probe\"}", clean);
    expectAnswer(handle, L"[{\"type\": \"reportX\"}, {\"type\": \"leaky\"}]", L"");
    expectAnswer(handle, L"{\"type\": \"probe\"}", clean);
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
    cleanGlobals(handle, home);
    userScripts(handle, home);
    librvk_close(handle);
    librvk_destroy(&handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
