/*
 * What the C test programs share: a failed check is reported and counted (a failed driver call
 * with the handle's error), and the driver's home folder is a temporary folder of the program's
 * own (RVK10_HOME), removed at the end.
 */
#ifndef RVK10_C_TEST_SUPPORT_H
#define RVK10_C_TEST_SUPPORT_H

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static int failures = 0;

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

#define CHECK_TEXT(actual, expected)                                                                                   \
    do {                                                                                                               \
        if (wcscmp((actual), (expected)) != 0) {                                                                       \
            fprintf(stderr, "%s:%d: text \"%ls\" is not \"%ls\"\n", __FILE__, __LINE__, (actual), (expected));        \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* A call that must succeed; on failure the handle's error is shown (the program includes
 * librvk10.h). */
#define CHECK_OK(handle, call)                                                                                         \
    do {                                                                                                               \
        if ((call) != 0) {                                                                                             \
            wchar_t text_[256];                                                                                        \
            librvk_error_description((handle), text_, 256);                                                            \
            fprintf(stderr, "%s:%d: %s failed: %d %ls\n", __FILE__, __LINE__, #call, librvk_error_code(handle),        \
                    text_);                                                                                            \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* The register's serial number through a status query (the program includes librvk10.h). */
#define READ_SERIAL_NUMBER(handle, serial, size)                                                                        \
    do {                                                                                                               \
        librvk_set_param_int((handle), LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_SERIAL_NUMBER);                               \
        CHECK_OK((handle), librvk_query_data(handle));                                                                 \
        librvk_get_param_str((handle), LIBRVK_PARAM_SERIAL_NUMBER, (serial), (size));                                  \
    } while (0)

/* home: a template ending in XXXXXX, made into the folder. */
static void makeHome(char *home)
{
    const char *folder = mkdtemp(home);
    CHECK(folder != NULL);
    if (folder)
        setenv("RVK10_HOME", folder, 1);
}

static int removeEntry(const char *path, const struct stat *status, int flag, struct FTW *walk)
{
    (void)status;
    (void)flag;
    (void)walk;
    return remove(path);
}

static void removeHome(const char *home)
{
    nftw(home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

/* Writes a file of the given text into the folder (a task script of the test's own). */
static inline void writeScript(const char *folder, const char *name, const char *text)
{
    char path[512];
    FILE *file;
    snprintf(path, sizeof path, "%s/%s", folder, name);
    file = fopen(path, "w");
    CHECK(file != NULL);
    if (!file)
        return;
    fputs(text, file);
    fclose(file);
}

#endif
