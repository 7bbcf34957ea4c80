/*
 * The queries that the C interface allows beside a running call of the same handle (its error's
 * description and recommendation, its settings, whether it is open), from a C program against
 * the protocol 5.0 emulator: one thread runs tasks that succeed and tasks that fail, another
 * closes and opens the handle, and query threads read all the while. Each query gives a result
 * (the texts are whole, the settings a JSON object), and the handle's data are read under the
 * locks of their writers (the program runs in the thread sanitizer tree too, where a race fails
 * it).
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"

enum { ROUNDS = 10, QUERY_THREADS = 2 };

static void *handle;
static atomic_int running = 2;
static atomic_int unexpected = 0;
static atomic_int queries = 0;

static void complain(const char *what, int result)
{
    fprintf(stderr, "%s gave %d\n", what, result);
    atomic_fetch_add(&unexpected, 1);
}

/* Tasks that succeed and tasks the register refuses (each failure keeps an error and its
 * recommendation). */
static void *tasks(void *unused)
{
    (void)unused;
    for (int i = 0; i < ROUNDS; ++i) {
        int result;
        librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"getDeviceStatus\"}");
        result = librvk_process_json(handle);
        if (result != 0 && result != -1)
            complain("librvk_process_json", result);
        librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_HOURS);
        result = librvk_report(handle);
        if (result != -1)
            complain("librvk_report of a report the register lacks", result);
        /* Calls that end at once, without the register: their beginnings come close together. */
        for (int j = 0; j < 50; ++j) {
            result = librvk_report(handle);
            if (result != -1)
                complain("librvk_report without its type", result);
        }
    }
    atomic_fetch_sub(&running, 1);
    return NULL;
}

static void *openerCloser(void *unused)
{
    (void)unused;
    for (int i = 0; i < ROUNDS; ++i) {
        int result = librvk_close(handle);
        if (result != 0)
            complain("librvk_close", result);
        result = librvk_open(handle);
        if (result != 0 && result != -1)
            complain("librvk_open", result);
    }
    atomic_fetch_sub(&running, 1);
    return NULL;
}

/* The recommendation alone, as often as it can be read. */
static void *recommendations(void *unused)
{
    static _Thread_local wchar_t text[1024];
    (void)unused;
    do {
        if (librvk_error_recommendation(handle, text, 1024) < 0)
            complain("librvk_error_recommendation", -1);
    } while (atomic_load(&running) > 0);
    return NULL;
}

static void *queriesBeside(void *unused)
{
    static _Thread_local wchar_t text[8192];
    (void)unused;
    do {
        int result = librvk_error_description(handle, text, 8192);
        if (result < 0 || wcslen(text) >= 8192)
            complain("librvk_error_description", result);
        result = librvk_error_recommendation(handle, text, 8192);
        if (result < 0)
            complain("librvk_error_recommendation", result);
        result = librvk_get_settings(handle, text, 8192);
        if (result <= 0 || text[0] != L'{')
            complain("librvk_get_settings", result);
        result = librvk_is_opened(handle);
        if (result != 0 && result != 1)
            complain("librvk_is_opened", result);
        atomic_fetch_add(&queries, 1);
    } while (atomic_load(&running) > 0);
    return NULL;
}

int main(void)
{
    pthread_t threads[3 + QUERY_THREADS];
    wchar_t description[256];
    makeHome(home);
    handle = openRegister(0);
    pthread_create(&threads[0], NULL, tasks, NULL);
    pthread_create(&threads[1], NULL, openerCloser, NULL);
    pthread_create(&threads[2], NULL, recommendations, NULL);
    for (int i = 0; i < QUERY_THREADS; ++i)
        pthread_create(&threads[3 + i], NULL, queriesBeside, NULL);
    for (int i = 0; i < 3 + QUERY_THREADS; ++i)
        pthread_join(threads[i], NULL);
    CHECK(atomic_load(&unexpected) == 0);
    CHECK(atomic_load(&queries) >= QUERY_THREADS);

    /* The handle works afterwards, and a failure's error is read back whole. */
    if (librvk_is_opened(handle) != 1)
        CHECK_OK(handle, librvk_open(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_HOURS);
    CHECK(librvk_report(handle) == -1);
    CHECK(librvk_error_code(handle) == LIBRVK_ERROR_NOT_SUPPORTED);
    CHECK(librvk_error_description(handle, description, 256) >= 0 && wcslen(description) > 0);
    CHECK(librvk_error_recommendation(handle, description, 256) >= 0);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"getDeviceStatus\"}");
    CHECK_OK(handle, librvk_process_json(handle));
    printf("%d rounds of queries beside the calls\n", atomic_load(&queries));
    return closeRegister(handle);
}
