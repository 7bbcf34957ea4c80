/*
 * No secret of a protocol 5.0 register reaches a log, at any level, from a C program through
 * the C interface against the emulator: the log configuration writes every category at debug
 * level, the program hands known secrets to the driver through each path (the driver settings'
 * passwords, the Wi-Fi password setting 270 written as a device setting and through a JSON
 * task, and read back) and then looks for them, as text and as the bytes of a frame dump, in
 * every file under the driver's home folder. (The emulator's table has no setting 270 yet: the
 * register refuses it, and what this shows is the driver's side of each path.)
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include "log_search.h"
#include "p50_c_test_support.h"

static const char *const WIFI_PASSWORD = "Wifi-Secret-5843";
static const char *const ACCESS_PASSWORD = "27182818";

int main(void)
{
    void *handle;
    wchar_t wide[64];
    wchar_t task[512];
    wchar_t answer[2048];
    char hex[64];
    const char *secrets[] = {WIFI_PASSWORD, ACCESS_PASSWORD};
    makeHome(home);
    CHECK(writeDebugLogConfiguration(home, 0));
    swprintf(wide, 64, L"%s", ACCESS_PASSWORD);
    {
        const wchar_t *passwords[] = {LIBRVK_SETTING_ACCESS_PASSWORD, wide, NULL};
        handle = openRegisterWith(0, passwords);
    }

    /* The Wi-Fi password as a device setting, through a JSON task, and read back. */
    swprintf(wide, 64, L"%s", WIFI_PASSWORD);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 270);
    librvk_set_param_str(handle, LIBRVK_PARAM_SETTING_VALUE, wide);
    librvk_write_device_setting(handle);
    swprintf(task, 512, L"{\"type\": \"setDeviceParameters\", \"deviceParameters\": [{\"key\": 270, \"value\": \"%s\"}]}",
             WIFI_PASSWORD);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, task);
    if (librvk_process_json(handle) == 0)
        librvk_get_param_str(handle, LIBRVK_PARAM_JSON_DATA, answer, 2048);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 270);
    librvk_read_device_setting(handle);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"getDeviceParameters\", \"keys\": [270]}");
    librvk_process_json(handle);
    closeHandle(handle);

    for (size_t i = 0; i < sizeof secrets / sizeof secrets[0]; ++i) {
        CHECK(filesHolding(home, secrets[i], "secrets") == 0);
        hexOf(secrets[i], 0, hex);
        CHECK(filesHolding(home, hex, "secrets") == 0);
    }
    /* The log was written, at debug level. */
    {
        char log[512];
        snprintf(log, sizeof log, "%s/suite10/logs/all.log", home);
        CHECK(fileHolds(log, "DEBUG [Transport]"));
        CHECK(fileHolds(log, "LIBRVK_PARAM_SETTING_VALUE"));
    }
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
