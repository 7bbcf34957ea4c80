/*
 * One handle of a protocol 5.0 register used from several threads at once, from a C program
 * through the C interface: while one thread opens the handle again and again (each open
 * replaces the device object), others run JSON tasks, read the settings, set parameters and
 * read the answer's parameters. Every call ends with its result or a clear error, nothing is
 * used after it was freed (the program runs in the sanitizer trees too), and the handle works
 * afterwards.
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"

enum { OPENS = 12 };

static void *handle;
static atomic_int opening = 1;
static atomic_int unexpected = 0;

/* A call's result must be success or a failure the handle tells. */
static void expectResult(int result, const char *call)
{
    if (result != 0 && result != -1) {
        fprintf(stderr, "%s gave %d\n", call, result);
        atomic_fetch_add(&unexpected, 1);
    }
}

static void *opener(void *unused)
{
    (void)unused;
    for (int i = 0; i < OPENS; ++i)
        expectResult(librvk_open(handle), "librvk_open");
    atomic_store(&opening, 0);
    return NULL;
}

static void *tasks(void *unused)
{
    (void)unused;
    while (atomic_load(&opening)) {
        librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"getDeviceStatus\"}");
        expectResult(librvk_process_json(handle), "librvk_process_json");
    }
    return NULL;
}

static void *settingsReader(void *unused)
{
    wchar_t text[4096];
    (void)unused;
    while (atomic_load(&opening)) {
        if (librvk_get_settings(handle, text, 4096) <= 0) {
            fprintf(stderr, "librvk_get_settings gave no settings\n");
            atomic_fetch_add(&unexpected, 1);
        }
    }
    return NULL;
}

static void *parameters(void *unused)
{
    wchar_t text[256];
    (void)unused;
    while (atomic_load(&opening)) {
        for (int i = 0; i < 20; ++i) {
            librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_SERIAL_NUMBER);
            librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
            librvk_set_user_param_double(handle, LIBRVK_PARAM_PRICE, 320.0);
        }
        librvk_get_param_str(handle, LIBRVK_PARAM_JSON_DATA, text, 256);
        librvk_get_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, text, 256);
        expectResult(librvk_query_data(handle), "librvk_query_data");
    }
    return NULL;
}

int main(void)
{
    void *(*bodies[])(void *) = {opener, tasks, settingsReader, parameters};
    pthread_t threads[4];
    wchar_t serial[64] = {0};
    makeHome(home);
    handle = openRegister(0);
    for (int i = 0; i < 4; ++i)
        CHECK(pthread_create(&threads[i], NULL, bodies[i], NULL) == 0);
    for (int i = 0; i < 4; ++i)
        pthread_join(threads[i], NULL);
    CHECK(atomic_load(&unexpected) == 0);

    /* The handle works on. */
    CHECK_OK(handle, librvk_open(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_SERIAL_NUMBER);
    CHECK_OK(handle, librvk_query_data(handle));
    librvk_get_param_str(handle, LIBRVK_PARAM_SERIAL_NUMBER, serial, 64);
    CHECK(wcslen(serial) > 0);
    return closeRegister(handle);
}
