/*
 * Scripts that do not end, through the C interface from a C program against the protocol 5.0
 * emulator (RVK10_EMULATOR_PORT): a task script and an executable script that loop, or that
 * allocate without end, are ended at the handle's limits with error 503 and a text naming the
 * limit, even when they catch what the engine throws; the handle then runs the next task and
 * the next script as before. So are scripts that wait (sleep) past the time by the clock, and
 * scripts whose time goes inside the regular expression matcher or a long walk of the engine's
 * collector; and a sleeping script ends when another thread closes the handle. A script that
 * stays inside its limits is not disturbed.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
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

/* A pattern that backtracks without end on 39 "a" and a "b". */
#define BACKTRACKING "/^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab')"

static double seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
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
        /* Waits: the time by the clock. */
        {"for (;;) sleep(1000);", L"по часам дольше допустимого (1000 мс)"},
        {"sleep(86400000); return 1;", L"по часам дольше допустимого (1000 мс)"},
        {"for (;;) { try { sleep(86400000); } catch (e) {} }", L"по часам дольше допустимого (1000 мс)"},
        /* The script's time inside the matcher, also when it catches what the matcher throws. */
        {"return " BACKTRACKING ";", L"мс"},
        {"for (;;) { try { " BACKTRACKING "; } catch (e) {} }", L"мс"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        wchar_t code[512];
        const double start = seconds();
        swprintf(code, 512, L"%s", cases[i].body);
        expectEnded(handle, runScript(handle, code), cases[i].limit, cases[i].body);
        printf("%-70s ended after %.2f s\n", cases[i].body, seconds() - start);
        expectWorking(handle, cases[i].body);
    }
}

/* A script that builds an object chain without end, millions deep, in the heap's default size:
 * the collections that the full heap makes walk the whole chain. Its time or its heap ends it
 * (whichever comes first), at its limit and not many collections later. */
static void deepChain(void)
{
    void *handle;
    const double start = seconds();
    const wchar_t *settings[] = {LIBRVK_SETTING_SCRIPT_TIME_LIMIT, L"2000", NULL};
    handle = openRegisterWith(0, settings);
    expectEnded(handle, runScript(handle, L"var o = {}; for (;;) o = {next: o};"), L"допустим", "deep chain");
    printf("%-70s ended after %.2f s\n", "deep chain", seconds() - start);
    expectWorking(handle, "deep chain");
    closeHandle(handle);
}

/* A script asleep (it says so with a file) until another thread closes the handle. */
struct Sleeper {
    void *handle;
    char mark[600];
    int result;
};

static void *runSleeper(void *argument)
{
    struct Sleeper *sleeper = argument;
    wchar_t code[1024];
    swprintf(code, 1024, L"var f = FileOpen('%s', 'w'); FileWrite(f, 'asleep'); FileClose(f); sleep(86400000); return 1;",
             sleeper->mark);
    sleeper->result = runScript(sleeper->handle, code);
    return NULL;
}

static void closeEndsASleep(void)
{
    struct Sleeper sleeper;
    pthread_t thread;
    struct stat status;
    int waited = 0;
    /* Only the close can end this sleep within the test's time. */
    const wchar_t *settings[] = {LIBRVK_SETTING_SCRIPT_REAL_TIME_LIMIT, L"600000", NULL};
    sleeper.handle = openRegisterWith(0, settings);
    snprintf(sleeper.mark, sizeof sleeper.mark, "%s/asleep.txt", home);
    sleeper.result = 0;
    pthread_create(&thread, NULL, runSleeper, &sleeper);
    /* Safety net of 60 s for the script to say it sleeps. */
    while (stat(sleeper.mark, &status) != 0 && waited++ < 6000) {
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    CHECK(stat(sleeper.mark, &status) == 0);
    CHECK(librvk_close(sleeper.handle) == 0);
    pthread_join(thread, NULL);
    expectEnded(sleeper.handle, sleeper.result, L"соединение с ККТ закрыто", "sleep at a close");
    CHECK(librvk_open(sleeper.handle) == 0);
    expectWorking(sleeper.handle, "sleep at a close");
    closeHandle(sleeper.handle);
}

int main(void)
{
    void *handle;
    wchar_t folder[512];
    const wchar_t *settings[] = {LIBRVK_SETTING_SCRIPTS_PATH, folder,
                                 /* Small limits, so that each case ends soon: 300 ms of the
                                  * script's own time, 16 MiB. */
                                 LIBRVK_SETTING_SCRIPT_TIME_LIMIT, L"300", LIBRVK_SETTING_SCRIPT_HEAP_LIMIT, L"16",
                                 /* and 1 s by the clock. */
                                 LIBRVK_SETTING_SCRIPT_REAL_TIME_LIMIT, L"1000", NULL};
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    swprintf(folder, 512, L"%s", home);
    handle = openRegisterWith(0, settings);
    expectWorking(handle, "opening");
    taskScripts(handle, home);
    executableScripts(handle);
    closeHandle(handle);
    deepChain();
    closeEndsASleep();
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
