/*
 * The protocol 5.0 register with the device services connected to it, through the C interface
 * as a C program sees it, against the emulator: the clock synchronised when a shift opens and the
 * marking engine chosen when the register is opened, and the documents journal kept after every
 * fiscal document across a close and reopen of the handle; with the argument "keys", the keys of
 * the fiscal storage renewed by the driver at the keys update service's stand-in; with "marking",
 * marking codes checked by the driver's engine at the marking server's stand-in.
 */
#define _GNU_SOURCE
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <wchar.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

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
    void *handle = openRegisterWith(0, sync);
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
        /* Not ready while the server's answer is on its way (the register's engine: the first
         * status polls); polled for at most 10 s. */
        int polls = 0;
        do {
            CHECK_OK(handle, librvk_get_marking_code_validation_status(handle));
            if (librvk_get_param_bool(handle, LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY) == 1)
                break;
            usleep(20000);
        } while (++polls < 500);
        CHECK(polls < 500);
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

/* The register's documents as the journal file holds them: how many, and the highest number of
 * a document with data (-1: the file does not open). */
static int journalDocuments(const char *path, int *highest)
{
    sqlite3 *db = NULL;
    sqlite3_stmt *statement = NULL;
    int count = -1;
    *highest = -1;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*), MAX(NUMBER) FROM DOCUMENTS_DATA WHERE FN_SN = '9999078900012345' "
                               "AND LENGTH(DATA) > 0;", -1, &statement, NULL) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
        *highest = sqlite3_column_type(statement, 1) == SQLITE_NULL ? -1 : sqlite3_column_int(statement, 1);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

/* The number of the storage's last document, from the register. */
static int lastDocumentNumber(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_LAST_DOCUMENT);
    CHECK_OK(handle, librvk_fn_query_data(handle));
    return (int)librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
}

static void checkJournal(const char *path, int count, int highest, const char *step)
{
    int last = -1;
    const int stored = journalDocuments(path, &last);
    if (stored != count || last != highest) {
        fprintf(stderr, "%s: %d documents up to %d in the journal, not %d up to %d\n", step, stored, last, count,
                highest);
        ++failures;
    }
}

/* With UseDocumentsJournal the shift opening, each receipt and each report are kept in the
 * journal file; a handle opened again on the same file adds to what is there. */
static void documentsJournal(void)
{
    char path[64];
    wchar_t widePath[64];
    const wchar_t *journal[] = {LIBRVK_SETTING_USE_DOCUMENTS_JOURNAL, L"1", LIBRVK_SETTING_DOCUMENTS_JOURNAL_PATH,
                                widePath, NULL};
    void *handle;
    int first = 0;
    snprintf(path, sizeof path, "%s/journal.db", home);
    swprintf(widePath, 64, L"%s", path);

    handle = openRegisterWith(0, journal);
    if (librvk_is_opened(handle) == 1) {
        first = lastDocumentNumber(handle) + 1;
        librvk_set_param_str(handle, 1021, L"Кассир Иванова");
        CHECK_OK(handle, librvk_open_shift(handle));
        checkJournal(path, 1, first, "shift opened");
        sellBorscht(handle, 1);
        librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X);
        CHECK_OK(handle, librvk_report(handle));
        CHECK(lastDocumentNumber(handle) == first + 1);
        checkJournal(path, 2, first + 1, "after the sale");
    }
    closeHandle(handle);

    handle = openRegisterWith(0, journal);
    if (librvk_is_opened(handle) == 1) {
        sellBorscht(handle, 1);
        librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
        CHECK_OK(handle, librvk_report(handle));
        CHECK(lastDocumentNumber(handle) == first + 3);
        checkJournal(path, 4, first + 3, "after the reopen");
    }
    closeHandle(handle);
}

/* The register cannot renew the keys itself: the driver carries the storage's request to the
 * keys update service named in the register's settings and the answer back; a service that
 * closes without answering fails the update. */
static void keysRenewedByTheDriver(void *handle)
{
    static char answer[65536];
    char command[64];
    const char *port = getenv("RVK10_EXCHANGE_PORT");
    CHECK(port != NULL);
    control("keys unsupported on");
    control("setting 1002 127.0.0.1");
    snprintf(command, sizeof command, "setting 1003 %s", port ? port : "0");
    control(command);

    CHECK_OK(handle, librvk_update_fnm_keys(handle));
    controlLines("RVK10_EMULATOR_CONTROL", "keys", answer, sizeof answer);
    CHECK(strstr(answer, "\"updates\":1") != NULL);
    controlLines("RVK10_EXCHANGE_CONTROL", "requests", answer, sizeof answer);
    if (strstr(answer, "\"service\": \"keys\"") == NULL || strstr(answer, "9999078900012345") == NULL ||
        strstr(answer, "\"violations\": []") == NULL || strstr(answer, "\"result\": \"answered\"") == NULL) {
        fprintf(stderr, "stand-in record: %s\n", answer);
        ++failures;
    }

    controlLines("RVK10_EXCHANGE_CONTROL", "mode close", answer, sizeof answer);
    CHECK(strncmp(answer, "OK", 2) == 0);
    CHECK(librvk_update_fnm_keys(handle) == -1);
    CHECK(librvk_error_code(handle) != 0);
    controlLines("RVK10_EMULATOR_CONTROL", "keys", answer, sizeof answer);
    CHECK(strstr(answer, "\"updates\":1") != NULL);
    controlLines("RVK10_EXCHANGE_CONTROL", "mode normal", answer, sizeof answer);
    control("keys unsupported off");
}

/* ValidateMarksWithFnmOnly: the driver's engine carries the storage's request to the marking
 * server of the register's settings and the answer back; the result is the storage's. */
static void markingThroughTheDriver(void)
{
    static char answer[65536];
    static const wchar_t *const fnmOnly[] = {LIBRVK_SETTING_VALIDATE_MARK_WITH_FNM_ONLY, L"1", NULL};
    char command[64];
    const char *port = getenv("RVK10_EXCHANGE_PORT");
    void *handle;
    CHECK(port != NULL);
    control("setting 1000 127.0.0.1");
    snprintf(command, sizeof command, "setting 1001 %s", port ? port : "0");
    control(command);
    handle = openRegisterWith(0, fnmOnly);
    if (librvk_is_opened(handle) == 1) {
        librvk_set_param_str(handle, 1021, L"Кассир Иванова");
        CHECK_OK(handle, librvk_open_shift(handle));
        checkMarkingCode(handle, "marking result 15", 15, 1);
        checkMarkingCode(handle, "marking result 5", 5, 0);
        controlLines("RVK10_EXCHANGE_CONTROL", "requests", answer, sizeof answer);
        if (strstr(answer, "\"service\": \"marking\"") == NULL || strstr(answer, "9999078900012345") == NULL ||
            strstr(answer, "\"violations\": []") == NULL || strstr(answer, "\"result\": \"answered\"") == NULL) {
            fprintf(stderr, "stand-in record: %s\n", answer);
            ++failures;
        }
        librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
        CHECK_OK(handle, librvk_report(handle));
    }
    closeHandle(handle);
}

int main(int argc, char **argv)
{
    void *handle;
    makeHome(home);
    if (argc > 1 && strcmp(argv[1], "keys") == 0) {
        handle = openRegister(0);
        if (librvk_is_opened(handle) == 1)
            keysRenewedByTheDriver(handle);
        return closeRegister(handle);
    }
    if (argc > 1 && strcmp(argv[1], "marking") == 0) {
        markingThroughTheDriver();
        removeHome(home);
        if (failures)
            fprintf(stderr, "%d checks failed\n", failures);
        return failures ? 1 : 0;
    }
    clockSyncAtShiftOpening();
    documentsJournal();
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1)
        markingThroughTheRegister(handle);
    return closeRegister(handle);
}
