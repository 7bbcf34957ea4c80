/*
 * The protocol 5.0 register with the device services connected to it, through the C interface
 * as a C program sees it, against the emulator: the clock synchronised when a shift opens and the
 * marking engine chosen when the register is opened.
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

/* One marking code checked by the register's own engine (chosen without ValidateMarksWithFnmOnly):
 * the server's result the emulator is told comes back, and the code is accepted or declined. */
static void checkMarkingCode(void *handle, const char *result, unsigned expected, int accept)
{
    control(result);
    librvk_set_param_str(handle, LIBRVK_PARAM_MARKING_CODE, L"010460742875850021sbnR-ZdeKE=");
    librvk_set_param_int(handle, LIBRVK_PARAM_MARKING_CODE_STATUS, LIBRVK_MES_PIECE_SOLD);
    librvk_set_param_int(handle, LIBRVK_PARAM_MARKING_PROCESSING_MODE, 0);
    librvk_set_param_bool(handle, LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, 1);
    CHECK_OK(handle, librvk_begin_marking_code_validation(handle));
    {
        /* The emulator answers "not yet" to the first status polls; at most 20 of them. */
        int polls = 0;
        do
            CHECK_OK(handle, librvk_get_marking_code_validation_status(handle));
        while (librvk_get_param_bool(handle, LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY) != 1 && ++polls < 20);
        CHECK(polls < 20);
    }
    if (librvk_get_param_int(handle, LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT) != expected) {
        fprintf(stderr, "%s: online result %u\n", result,
                librvk_get_param_int(handle, LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT));
        ++failures;
    }
    if (accept) {
        CHECK_OK(handle, librvk_accept_marking_code(handle));
        CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT) == expected);
    } else {
        CHECK_OK(handle, librvk_decline_marking_code(handle));
    }
}

static void markingThroughTheRegister(void *handle)
{
    librvk_set_param_str(handle, 1021, L"Кассир Иванова");
    CHECK_OK(handle, librvk_open_shift(handle));
    checkMarkingCode(handle, "marking result 15", 15, 1);
    checkMarkingCode(handle, "marking result 5", 5, 0);
    CHECK_OK(handle, librvk_clear_marking_code_validation_result(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
    CHECK_OK(handle, librvk_report(handle));
}

int main(void)
{
    void *handle;
    makeHome(home);
    clockSyncAtShiftOpening();
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1)
        markingThroughTheRegister(handle);
    return closeRegister(handle);
}
