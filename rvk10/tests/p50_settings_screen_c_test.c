/*
 * What a settings screen of the register does, through the C interface from a C program against
 * the protocol 5.0 emulator: it takes the layout of the register's settings, reads the settings
 * it shows, writes what the user changed and reads them again. Three settings of three kinds:
 * the default cashier name 182 (kept by the driver in its local settings), the marking server's
 * address 1000 (a settings group of the register) and the data operator's channel 276 (a list
 * whose values the register keeps under other numbers, per model). Run once for model 69 and
 * once for model 50, whose own TCP/IP stack the register keeps as 5 and the driver shows as 6.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"

static wchar_t answer[65536];

/* The answer must hold the text (or must not, with present 0). */
static void expectIn(const wchar_t *text, int present)
{
    if ((wcsstr(answer, text) != NULL) != present) {
        const wchar_t *near = wcsstr(answer, L"\"number\":182");
        fprintf(stderr, "the answer %s \"%ls\" (near 182: %.160ls)\n", present ? "lacks" : "holds", text,
                near ? near : answer);
        ++failures;
    }
}

/* The emulator's own value of a setting, as the register keeps it. */
static void expectDeviceValue(int number, const char *value)
{
    char command[64];
    char line[256];
    char expected[128];
    snprintf(command, sizeof command, "setting %d", number);
    controlAnswer(command, line, sizeof line);
    line[strcspn(line, "\r\n")] = 0;
    snprintf(expected, sizeof expected, "OK %s", value);
    if (strcmp(line, expected) != 0) {
        fprintf(stderr, "setting %d on the register: \"%s\", expected \"%s\"\n", number, line, expected);
        ++failures;
    }
}

/* The settings the screen shows, read in one task; each must come back with its value. */
static void expectValues(void *handle, const wchar_t *cashier, const wchar_t *address, const wchar_t *channel)
{
    wchar_t expected[512];
    runJsonTask(handle, L"{\"type\": \"getDeviceParameters\", \"keys\": [182, 1000, 276]}", answer, 65536);
    swprintf(expected, 512,
             L"{\"deviceParameters\":[{\"key\":182,\"value\":\"%ls\"},{\"key\":1000,\"value\":\"%ls\"},"
             L"{\"key\":276,\"value\":\"%ls\"}]}",
             cashier, address, channel);
    CHECK_TEXT(answer, expected);
}

static void settingsScreen(void *handle, int model)
{
    /* The layout: the three settings in their sections, 182 marked as kept by the driver, 276
     * with the model's own value list. */
    runJsonTask(handle, L"{\"type\": \"getParametersLayout\"}", answer, 65536);
    expectIn(L"\"section\":\"8 Пользователи и пароли\"", 1);
    expectIn(L"\"is_local\":true,\"max_length\":64,\"name\":\"Имя кассира по умолчанию\",\"number\":182", 1);
    expectIn(L"\"name\":\"Адрес ИСМ\"", 1);
    expectIn(L"{\"description\":\"TCP/IP стек ОС\",\"key\":6}", model == 50);
    expectIn(L"{\"description\":\"USB (EoU)\",\"key\":1}", model != 50);

    /* As the register starts: the driver's default cashier, the emulator's own address and
     * channel 1 (USB), which both models keep as it is. */
    expectValues(handle, L"СИС. АДМИНИСТРАТОР", L"127.0.0.1", L"1");

    /* The user's changes, written and made permanent in one task. */
    if (model == 50)
        runJsonTask(handle, L"{\"type\": \"setDeviceParameters\", \"deviceParameters\": [{\"key\": 182, \"value\": "
                            L"\"Кассир Петрова\"}, {\"key\": 1000, \"value\": \"127.0.0.2\"}, {\"key\": 276, \"value\": 6}]}",
                    answer, 65536);
    else
        runJsonTask(handle, L"{\"type\": \"setDeviceParameters\", \"deviceParameters\": [{\"key\": 182, \"value\": "
                            L"\"Кассир Петрова\"}, {\"key\": 1000, \"value\": \"127.0.0.2\"}, {\"key\": 276, \"value\": 5}]}",
                    answer, 65536);
    CHECK(wcsstr(answer, L"errorCode") == NULL);
    expectDeviceValue(1000, "127.0.0.2");
    /* Model 50's own stack is the register's 5; the tunnel of the other models its 0. */
    expectDeviceValue(276, model == 50 ? "5" : "0");
    expectValues(handle, L"Кассир Петрова", L"127.0.0.2", model == 50 ? L"6" : L"5");

    if (model == 50) {
        /* A register set to its own stack at the register reads as that stack, not as the tunnel. */
        control("setting 276 5");
        expectValues(handle, L"Кассир Петрова", L"127.0.0.2", L"6");
        control("setting 276 0");
        expectValues(handle, L"Кассир Петрова", L"127.0.0.2", L"5");
    }
}

int main(int argc, char **argv)
{
    void *handle;
    const int model = argc > 1 ? atoi(argv[1]) : 69;
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    handle = openRegister(0);
    settingsScreen(handle, model);
    closeHandle(handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
