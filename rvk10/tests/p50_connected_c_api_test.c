/*
 * The protocol 5.0 register with the device services connected to it, through the C interface
 * as a C program sees it, against the emulator: the clock synchronised when a shift opens.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

/* The register over TCP with the given extra settings (pairs of key and value, ended by NULL). */
static void *openRegisterWith(const wchar_t *const *extra)
{
    void *handle = NULL;
    wchar_t text[256];
    const char *port = getenv("RVK10_EMULATOR_PORT");
    CHECK(port != NULL);
    CHECK(librvk_create(&handle) == 0);
    swprintf(text, 256, L"%s", port ? port : "0");
    librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"500");
    librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"2");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, text);
    for (; extra && extra[0]; extra += 2)
        librvk_set_single_setting(handle, extra[0], extra[1]);
    CHECK(librvk_apply_single_settings(handle) == 0);
    CHECK_OK(handle, librvk_open(handle));
    return handle;
}

static void closeHandle(void *handle)
{
    if (librvk_is_opened(handle) == 1)
        CHECK(librvk_close(handle) == 0);
    librvk_destroy(&handle);
}

/* The register clock less the host's, in seconds. */
static long clockDifference(void *handle)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    struct tm device;
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_DATE_TIME);
    CHECK_OK(handle, librvk_query_data(handle));
    librvk_get_param_datetime(handle, LIBRVK_PARAM_DATE_TIME, &year, &month, &day, &hour, &minute, &second);
    memset(&device, 0, sizeof device);
    device.tm_year = year - 1900;
    device.tm_mon = month - 1;
    device.tm_mday = day;
    device.tm_hour = hour;
    device.tm_min = minute;
    device.tm_sec = second;
    device.tm_isdst = -1;
    return (long)difftime(mktime(&device), time(NULL));
}

/* With AutoTimeSync the shift opening sets the register clock to the host's; a clock further
 * off than AutoTimeSyncTime minutes refuses the opening and leaves the shift closed. */
static void clockSyncAtShiftOpening(void)
{
    static const wchar_t *const sync[] = {LIBRVK_SETTING_AUTO_TIME_SYNC, L"1", LIBRVK_SETTING_AUTO_TIME_SYNC_TIME,
                                          L"15", NULL};
    void *handle = openRegisterWith(sync);
    if (librvk_is_opened(handle) == 1) {
        control("clock -3600");
        librvk_set_param_str(handle, 1021, L"Кассир Иванова");
        CHECK(librvk_open_shift(handle) != 0);
        expectError(handle, LIBRVK_ERROR_SYNC_TIME, NULL);
        CHECK(clockDifference(handle) < -3000);

        control("clock 3300");
        CHECK(clockDifference(handle) < -200);
        librvk_set_param_str(handle, 1021, L"Кассир Иванова");
        CHECK_OK(handle, librvk_open_shift(handle));
        {
            const long difference = clockDifference(handle);
            if (difference < -60 || difference > 60) {
                fprintf(stderr, "clock off by %ld s after the shift opening\n", difference);
                ++failures;
            }
        }
        librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
        CHECK_OK(handle, librvk_report(handle));
    }
    closeHandle(handle);
}

int main(void)
{
    makeHome(home);
    clockSyncAtShiftOpening();
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
