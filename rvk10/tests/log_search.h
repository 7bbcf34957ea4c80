/*
 * What the C programs share that search the driver's logs for what must not be in them: every
 * file under a folder (the driver's home: its logs, the system log copy a program keeps) is read
 * and searched for a text, as it stands and as the bytes of a frame dump show it; and the log
 * configuration that has every category write at debug level.
 */
#ifndef RVK10_LOG_SEARCH_H
#define RVK10_LOG_SEARCH_H

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

/* Whether the file holds the needle (its first 8 MiB are read). */
static inline int fileHolds(const char *path, const char *needle)
{
    static char content[1 << 23];
    FILE *file = fopen(path, "rb");
    size_t length;
    if (!file)
        return 0;
    length = fread(content, 1, sizeof content - 1, file);
    fclose(file);
    return memmem(content, length, needle, strlen(needle)) != NULL;
}

/* How many files under the folder hold the needle; their names are reported with the label. */
static inline int filesHolding(const char *folder, const char *needle, const char *label)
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
            found += filesHolding(path, needle, label);
        } else if (S_ISREG(status.st_mode) && fileHolds(path, needle)) {
            fprintf(stderr, "%s: %s holds \"%s\"\n", label, path, needle);
            ++found;
        }
    }
    closedir(dir);
    return found;
}

/* Six bytes of a text from `from` as a frame dump shows them ("57 69 66 ..."). */
static inline void hexOf(const char *text, size_t from, char *hex)
{
    hex[0] = 0;
    for (size_t i = from; i < from + 6 && text[i]; ++i)
        sprintf(hex + strlen(hex), i > from ? " %02X" : "%02X", (unsigned char)text[i]);
}

/* The driver's log configuration under the home folder: every category at debug level into
 * suite10/logs/all.log and, with a port, into a system log over UDP at 127.0.0.1:port. */
static inline int writeDebugLogConfiguration(const char *home, int syslogPort)
{
    static const char *const categories[] = {"FiscalPrinter", "Transport", "EthernetOverTransport", "DeviceDebug",
                                             "1C", "TCP", "COM", "USB", "Bluetooth", "ICMP", "Thread", "Assistant",
                                             "Printer", "WEB", "DL", "Updater"};
    char path[512];
    FILE *file;
    snprintf(path, sizeof path, "%s/suite10", home);
    mkdir(path, 0700);
    snprintf(path, sizeof path, "%s/suite10/rvk10_log.properties", home);
    file = fopen(path, "w");
    if (!file)
        return 0;
    /* Every category by name: one the logger had before is not additive. */
    fprintf(file, "log4cpp.rootCategory=DEBUG, all%s\n", syslogPort > 0 ? ", system" : "");
    for (size_t i = 0; i < sizeof categories / sizeof categories[0]; ++i)
        fprintf(file, "log4cpp.category.%s=DEBUG, all%s\n", categories[i], syslogPort > 0 ? ", system" : "");
    fputs("log4cpp.appender.all=FileAppender\n"
          "log4cpp.appender.all.fileName=suite10/logs/all.log\n"
          "log4cpp.appender.all.layout=PatternLayout\n"
          "log4cpp.appender.all.layout.ConversionPattern=%p [%c] %m%n\n",
          file);
    if (syslogPort > 0)
        fprintf(file,
                "log4cpp.appender.system=RemoteSyslogAppender\n"
                "log4cpp.appender.system.syslogName=rvk10\n"
                "log4cpp.appender.system.syslogHost=127.0.0.1\n"
                "log4cpp.appender.system.portNumber=%d\n"
                "log4cpp.appender.system.layout=PatternLayout\n"
                "log4cpp.appender.system.layout.ConversionPattern=%%p [%%c] %%m%%n\n",
                syslogPort);
    fclose(file);
    return 1;
}

#endif
