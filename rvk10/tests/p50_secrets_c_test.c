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
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include "p50_c_test_support.h"

static const char *const WIFI_PASSWORD = "Wifi-Secret-5843";
static const char *const ACCESS_PASSWORD = "27182818";

/* The first six bytes of a text as a frame dump shows them ("57 69 66 ..."). */
static void hexOf(const char *text, char *hex)
{
    hex[0] = 0;
    for (int i = 0; i < 6 && text[i]; ++i)
        sprintf(hex + strlen(hex), i ? " %02X" : "%02X", (unsigned char)text[i]);
}

static int fileHolds(const char *path, const char *needle)
{
    FILE *file = fopen(path, "rb");
    static char content[1 << 22];
    size_t length;
    if (!file)
        return 0;
    length = fread(content, 1, sizeof content - 1, file);
    fclose(file);
    content[length] = 0;
    return memmem(content, length, needle, strlen(needle)) != NULL;
}

/* Every file under the folder is searched for the needle; the names of those that hold it are
 * reported. Returns how many do. */
static int filesHolding(const char *folder, const char *needle)
{
    DIR *dir = opendir(folder);
    struct dirent *entry;
    int found = 0;
    if (!dir)
        return 0;
    while ((entry = readdir(dir)) != NULL) {
        char path[1024];
        struct stat status;
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        if (lstat(path, &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            found += filesHolding(path, needle);
        } else if (S_ISREG(status.st_mode) && fileHolds(path, needle)) {
            fprintf(stderr, "%s holds \"%s\"\n", path, needle);
            ++found;
        }
    }
    closedir(dir);
    return found;
}

static void writeDebugConfiguration(void)
{
    static const char *const categories[] = {"FiscalPrinter", "Transport", "EthernetOverTransport", "DeviceDebug",
                                             "1C", "TCP", "COM", "USB", "Bluetooth", "ICMP", "Thread", "Assistant",
                                             "Printer", "WEB", "DL"};
    char path[512];
    FILE *file;
    snprintf(path, sizeof path, "%s/suite10", home);
    mkdir(path, 0700);
    snprintf(path, sizeof path, "%s/suite10/rvk10_log.properties", home);
    file = fopen(path, "w");
    CHECK(file != NULL);
    if (!file)
        return;
    /* Every category by name: one the logger had before is not additive. */
    fputs("log4cpp.rootCategory=DEBUG, all\n", file);
    for (size_t i = 0; i < sizeof categories / sizeof categories[0]; ++i)
        fprintf(file, "log4cpp.category.%s=DEBUG, all\n", categories[i]);
    fputs("log4cpp.appender.all=FileAppender\n"
          "log4cpp.appender.all.fileName=suite10/logs/all.log\n"
          "log4cpp.appender.all.layout=PatternLayout\n"
          "log4cpp.appender.all.layout.ConversionPattern=%p [%c] %m%n\n",
          file);
    fclose(file);
}

int main(void)
{
    void *handle;
    wchar_t wide[64];
    wchar_t task[512];
    wchar_t answer[2048];
    char hex[64];
    const char *secrets[] = {WIFI_PASSWORD, ACCESS_PASSWORD};
    makeHome(home);
    writeDebugConfiguration();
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
        CHECK(filesHolding(home, secrets[i]) == 0);
        hexOf(secrets[i], hex);
        CHECK(filesHolding(home, hex) == 0);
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
