/*
 * Within one call of the C interface a pure query the call already made is not sent to the
 * register again while nothing between could change its answer; the next call, a command that
 * changes the register, or a pause of the script sends it again. From a C program against the
 * protocol 5.0 emulator (RVK10_EMULATOR_PORT), which counts the commands it received
 * (control command "stats", RVK10_EMULATOR_CONTROL). Task scripts of the test's own come from
 * the handle's scripts folder.
 */
#define _GNU_SOURCE
#include <locale.h>

#include "../../tests/p50_c_test_support.h"

static wchar_t answer[65536];

/* The commands the register has received so far. */
static long commandsReceived(void)
{
    char line[512];
    const char *queries;
    controlAnswer("stats", line, sizeof line);
    queries = strstr(line, "queries=");
    CHECK(queries != NULL);
    return queries ? strtol(queries + 8, NULL, 10) : 0;
}

/* One task that must succeed; its answer stays in `answer`. */
static void runTask(void *handle, const wchar_t *task)
{
    runJsonTask(handle, task, answer, sizeof answer / sizeof answer[0]);
}

/* The commands one task sends. */
static long taskCommands(void *handle, const wchar_t *task)
{
    const long before = commandsReceived();
    runTask(handle, task);
    return commandsReceived() - before;
}

static void expectInAnswer(const wchar_t *part, const char *when)
{
    if (wcsstr(answer, part) == NULL) {
        fprintf(stderr, "%s: the answer %ls lacks %ls\n", when, answer, part);
        ++failures;
    }
}

static void openReceipt(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    CHECK_OK(handle, librvk_open_receipt(handle));
}

static void registerTea(void *handle)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Чай");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 50);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 2);
    librvk_set_param_double(handle, LIBRVK_PARAM_POSITION_SUM, 100);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    librvk_set_param_bool(handle, LIBRVK_PARAM_USE_ONLY_TAX_TYPE, 1);
    CHECK_OK(handle, librvk_registration(handle));
}

static void total(void *handle)
{
    librvk_set_param_double(handle, LIBRVK_PARAM_SUM, 100);
    CHECK_OK(handle, librvk_receipt_total(handle));
}

static void payByCard(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 60);
    CHECK_OK(handle, librvk_payment(handle));
}

static void payInCash(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 40);
    CHECK_OK(handle, librvk_payment(handle));
}

static void closeReceipt(void *handle)
{
    CHECK_OK(handle, librvk_close_receipt(handle));
}

static void teaSaleTask(void *handle)
{
    runTask(handle, P50_JSON_TEA_SALE);
}

/* The commands of each step of a sale, made by direct calls and as one JSON task. Opening:
 * status, the storage's last document, the document's beginning, status (the status asked a
 * second time around the storage read is not sent). Closing: status, the storage's last
 * document, the receipt's sums, the end, the drawer, status (asked once where the close and the
 * non-fiscal mode check both want it). The JSON task adds the cancel of a receipt left open
 * with the status that explains its refusal, and the answer's read-out after the close: clock,
 * status (kept from the close), drawer, printer, counters, sums, counters again (kept), the
 * last document's time, the storage status, the document, then status, storage status and
 * counters again (all kept). */
static void saleCommands(void *handle)
{
    static const struct {
        const char *step;
        void (*run)(void *handle);
        long commands;
    } steps[] = {
        {"open_receipt", openReceipt, 4}, {"registration", registerTea, 2},   {"receipt_total", total, 1},
        {"payment by card", payByCard, 1}, {"payment in cash", payInCash, 1}, {"close_receipt", closeReceipt, 6},
        {"JSON sale", teaSaleTask, 24},
    };
    size_t i;
    for (i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const long before = commandsReceived();
        long sent;
        steps[i].run(handle);
        sent = commandsReceived() - before;
        if (sent != steps[i].commands) {
            fprintf(stderr, "%s sent %ld commands, not %ld\n", steps[i].step, sent, steps[i].commands);
            ++failures;
        }
    }
    expectInAnswer(L"\"fiscalReceiptNumber\":", "the JSON sale");
}

/* A task reading the status (its shift state) once, or twice with nothing, a pause or the
 * shift's opening between. The status query asks the clock, status, drawer, printer, counters
 * and sums; of these only the clock, which runs by itself, is asked again when nothing came
 * between. */
static void readsWithinOneCall(void *handle, const char *folder)
{
    wchar_t expected[64];
    long once;
    writeScript(folder, "json_statusTwice.js",
                "function shiftState() {\n"
                "    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_STATUS);\n"
                "    return Rvk.queryData() < 0 ? -1 : Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_STATE);\n"
                "}\n"
                "function execute(task) {\n"
                "    var states = [shiftState()];\n"
                "    if (task.between === 'pause')\n"
                "        sleep(1);\n"
                "    if (task.between === 'openShift' && Rvk.openShift() < 0)\n"
                "        return Rvk.error();\n"
                "    if (task.again)\n"
                "        states.push(shiftState());\n"
                "    return Rvk.ok({states: states});\n"
                "}\n");
    once = taskCommands(handle, L"{\"type\": \"statusTwice\"}");
    CHECK(once >= 6);
    CHECK(taskCommands(handle, L"{\"type\": \"statusTwice\", \"again\": true}") == once + 1);
    /* Two tasks in one call share it as well. */
    CHECK(taskCommands(handle, L"[{\"type\": \"statusTwice\"}, {\"type\": \"statusTwice\"}]") == once + 1);
    /* A script that pauses waits for a change: everything is asked again. */
    CHECK(taskCommands(handle, L"{\"type\": \"statusTwice\", \"again\": true, \"between\": \"pause\"}") == 2 * once);

    /* The shift opened between the reads: the second read sees it open. */
    runTask(handle, L"{\"type\": \"closeShift\"}");
    runTask(handle, L"{\"type\": \"statusTwice\", \"again\": true, \"between\": \"openShift\"}");
    swprintf(expected, 64, L"{\"states\":[%d,%d]}", LIBRVK_SS_CLOSED, LIBRVK_SS_OPENED);
    expectInAnswer(expected, "the shift opened between two reads");
}

/* Every call asks the register again: a change behind the driver's back shows in the next one,
 * and a failed read leaves nothing kept for the reads after it. */
static void readsOfSeparateCalls(void *handle)
{
    wchar_t expected[64];
    long before;
    long once;
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    before = commandsReceived();
    CHECK_OK(handle, librvk_query_data(handle));
    once = commandsReceived() - before;
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_COVER_OPENED) == 0);
    control("cover-open on");
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    before = commandsReceived();
    CHECK_OK(handle, librvk_query_data(handle));
    CHECK(commandsReceived() - before == once);
    CHECK(librvk_get_param_bool(handle, LIBRVK_PARAM_COVER_OPENED) == 1);
    control("cover-open off");

    /* The printer status refused once in a task's first status query, which has asked the
     * clock, status and drawer before it: the second query asks everything again. */
    control("error fiscal 3032 3432 1");
    CHECK(taskCommands(handle, L"{\"type\": \"statusTwice\", \"again\": true}") == 4 + once);
    swprintf(expected, 64, L"{\"states\":[-1,%d]}", LIBRVK_SS_OPENED);
    expectInAnswer(expected, "a refused printer status");
}

int main(void)
{
    void *handle;
    wchar_t folder[256];
    const wchar_t *const settings[] = {LIBRVK_SETTING_SCRIPTS_PATH, folder, NULL};
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    swprintf(folder, 256, L"%s", home);
    handle = openRegisterWith(0, settings);
    if (librvk_is_opened(handle) == 1) {
        /* The first sale opens the shift and settles what the driver keeps per handle. */
        runTask(handle, P50_JSON_TEA_SALE);
        saleCommands(handle);
        readsWithinOneCall(handle, home);
        readsOfSeparateCalls(handle);
    }
    return closeRegister(handle);
}
