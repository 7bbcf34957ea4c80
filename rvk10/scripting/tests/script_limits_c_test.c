/*
 * Scripts that do not end, through the C interface from a C program against the protocol 5.0
 * emulator (RVK10_EMULATOR_PORT): a task script and an executable script that loop, or that
 * allocate without end, are ended at the handle's limits with error 503 and a text naming the
 * limit, even when they catch what the engine throws; the handle then runs the next task and
 * the next script as before. A script that stays inside its limits is not disturbed.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "../../tests/p50_c_test_support.h"

static wchar_t answer[65536];
static wchar_t description[1024];

/* One call of an entry with its text in the parameter `in`; the answer is read from `out`. */
static int call(void *handle, int (*entry)(void *), int in, const wchar_t *text, int out)
{
    int result;
    librvk_set_param_str(handle, in, text);
    result = entry(handle);
    answer[0] = 0;
    librvk_get_param_str(handle, out, answer, 65536);
    librvk_error_description(handle, description, 1024);
    return result;
}

static int runTask(void *handle, const wchar_t *task)
{
    return call(handle, librvk_process_json, LIBRVK_PARAM_JSON_DATA, task, LIBRVK_PARAM_JSON_DATA);
}

static int runScript(void *handle, const wchar_t *code)
{
    return call(handle, librvk_exec_driver_script, LIBRVK_PARAM_SCRIPT_CODE, code, LIBRVK_PARAM_SCRIPT_RESULT);
}

/* The call failed with 503 and a text that names the limit. */
static void expectEnded(void *handle, int result, const wchar_t *limit, const char *what)
{
    if (result != -1 || librvk_error_code(handle) != LIBRVK_ERROR_DRIVER_SCRIPT_ERROR || !wcsstr(description, limit)) {
        fprintf(stderr, "%s: result %d, error %d (%ls), expected 503 naming \"%ls\"\n", what, result,
                librvk_error_code(handle), description, limit);
        ++failures;
    }
}

/* The handle still serves a built-in task and an executable script. */
static void expectWorking(void *handle, const char *after)
{
    if (runTask(handle, L"{\"type\": \"reportX\"}") != 0) {
        fprintf(stderr, "after %s: reportX failed: %d %ls\n", after, librvk_error_code(handle), description);
        ++failures;
    }
    if (runScript(handle, L"var s = 0; for (var i = 0; i < 1000; ++i) s += i; return s;") != 0) {
        fprintf(stderr, "after %s: script failed: %d %ls\n", after, librvk_error_code(handle), description);
        ++failures;
    } else {
        CHECK_TEXT(answer, L"499500");
    }
}

static const char *const LOOP = "while (true) {}";
static const char *const CAUGHT_LOOP = "for (;;) { try { while (true) {} } catch (e) {} }";
static const char *const HOG = "var kept = []; for (;;) kept.push(new Uint8Array(1048576));";
static const char *const CAUGHT_HOG = "var kept = []; for (;;) { try { kept.push(new Uint8Array(1048576)); } catch (e) {} }";

static void taskScripts(void *handle, const char *folder)
{
    static const struct {
        const char *type;
        const char *body;
        const wchar_t *limit;
    } cases[] = {
        {"loop", LOOP, L"мс"},
        {"caughtLoop", CAUGHT_LOOP, L"мс"},
        {"hog", HOG, L"МБ"},
        {"caughtHog", CAUGHT_HOG, L"МБ"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char name[64];
        char text[512];
        wchar_t task[128];
        snprintf(name, sizeof name, "json_%s.js", cases[i].type);
        snprintf(text, sizeof text, "function execute(task) { %s return Rvk.ok(); }\n", cases[i].body);
        writeScript(folder, name, text);
        swprintf(task, 128, L"{\"type\": \"%s\"}", cases[i].type);
        expectEnded(handle, runTask(handle, task), cases[i].limit, cases[i].type);
        expectWorking(handle, cases[i].type);
    }
}

static void executableScripts(void *handle)
{
    static const struct {
        const char *body;
        const wchar_t *limit;
    } cases[] = {
        {"while (true) {}", L"мс"},
        {"for (;;) { try { while (true) {} } catch (e) {} }", L"мс"},
        {"var text = 'x'; for (;;) text = text + text;", L"МБ"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        wchar_t code[512];
        swprintf(code, 512, L"%s", cases[i].body);
        expectEnded(handle, runScript(handle, code), cases[i].limit, cases[i].body);
        expectWorking(handle, cases[i].body);
    }
}

int main(void)
{
    void *handle;
    wchar_t folder[512];
    const wchar_t *settings[] = {LIBRVK_SETTING_SCRIPTS_PATH, folder,
                                 /* Small limits, so that each case ends soon: 300 ms of the
                                  * script's own time, 16 MiB. */
                                 LIBRVK_SETTING_SCRIPT_TIME_LIMIT, L"300", LIBRVK_SETTING_SCRIPT_HEAP_LIMIT, L"16", NULL};
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    swprintf(folder, 512, L"%s", home);
    handle = openRegisterWith(0, settings);
    expectWorking(handle, "opening");
    taskScripts(handle, home);
    executableScripts(handle);
    closeHandle(handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
