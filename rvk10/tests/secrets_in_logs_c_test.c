/*
 * No secret setting's value and no buyer's personal data reach a log, from a C program through
 * the C interface, on a protocol 5.0 register reached directly (argument "direct", beside the
 * emulator), through the remote driver server (argument "rpc") or through the register's own
 * driver service (argument "service"), the stand-ins of tools/ serving the emulator through the
 * library (with_standin.py). Every category logs at debug level into a file and into a system
 * log over UDP on 127.0.0.1, whose datagrams the program keeps in a file of its own; each call
 * of the table hands the driver its own secret, and afterwards no file under the driver's home
 * holds a secret as text or as the bytes of a dump.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <wchar.h>

#include "log_search.h"
#include "p50_c_test_support.h"
#include "remote_c_test_support.h"

/* The system log's datagrams, as they come, into a file under the home folder. */
struct SyslogCopy {
    int fd;
    FILE *file;
    atomic_int stop;
    pthread_t thread;
};

static void *keepSyslog(void *argument)
{
    struct SyslogCopy *copy = argument;
    static char datagram[65536];
    for (;;) {
        const ssize_t got = recv(copy->fd, datagram, sizeof datagram, 0);
        if (got > 0) {
            fwrite(datagram, 1, (size_t)got, copy->file);
            fputc('\n', copy->file);
        } else if (atomic_load(&copy->stop)) {
            break;
        }
    }
    return NULL;
}

static int startSyslog(struct SyslogCopy *copy, const char *path)
{
    struct sockaddr_in address;
    socklen_t length = sizeof address;
    struct timeval wait = {0, 50000};
    copy->fd = socket(AF_INET, SOCK_DGRAM, 0);
    copy->file = fopen(path, "wb");
    atomic_store(&copy->stop, 0);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (copy->fd < 0 || !copy->file || bind(copy->fd, (struct sockaddr *)&address, sizeof address) != 0
        || getsockname(copy->fd, (struct sockaddr *)&address, &length) != 0)
        return 0;
    setsockopt(copy->fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    pthread_create(&copy->thread, NULL, keepSyslog, copy);
    return ntohs(address.sin_port);
}

/* Ends the copy once the datagrams sent so far are in (the socket is drained until it stays
 * empty for one receive time-out). */
static void stopSyslog(struct SyslogCopy *copy)
{
    atomic_store(&copy->stop, 1);
    pthread_join(copy->thread, NULL);
    fclose(copy->file);
    close(copy->fd);
}

static const char *const WRITTEN_SETTING = "Wifi-Written-5843";
static const char *const READ_SETTING = "Wifi-ReadBack-6172";
static const char *const TASK_SETTING = "Wifi-InATask-9021";
static const char *const CLIENT_EMAIL = "buyer-3719@example.com";
static const char *const BUYER_PHONE = "+79005551234";
static const char *const READ_BACK_EMAIL = "reader-5521@example.com";

static void writeSetting(void *handle, const char *secret)
{
    wchar_t value[64];
    swprintf(value, 64, L"%s", secret);
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 270);
    librvk_set_param_str(handle, LIBRVK_PARAM_SETTING_VALUE, value);
    librvk_write_device_setting(handle);
}

/* Whether the handle goes through a stand-in, which answers the read. */
static int throughServer = 0;

static void readSetting(void *handle, const char *secret)
{
    wchar_t value[64] = {0};
    wchar_t expected[64];
    librvk_set_param_int(handle, LIBRVK_PARAM_SETTING_ID, 270);
    if (librvk_read_device_setting(handle) == 0)
        librvk_get_param_str(handle, LIBRVK_PARAM_SETTING_VALUE, value, 64);
    swprintf(expected, 64, L"%s", secret);
    if (throughServer)
        CHECK_TEXT(value, expected);
}

static void settingInATask(void *handle, const char *secret)
{
    wchar_t task[512];
    swprintf(task, 512, L"{\"type\": \"setDeviceParameters\", \"deviceParameters\": [{\"key\": 270, \"value\": \"%s\"}]}",
             secret);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, task);
    librvk_process_json(handle);
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"getDeviceParameters\", \"keys\": [270]}");
    librvk_process_json(handle);
}

static void saleWithClientInfo(void *handle, const char *secret)
{
    wchar_t task[1024];
    wchar_t answer[2048];
    swprintf(task, 1024,
             L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"clientInfo\": {\"emailOrPhone\": \"%s\"}, "
             L"\"items\": [{\"type\": \"position\", \"name\": \"Чай\", \"price\": 50, \"quantity\": 1, "
             L"\"amount\": 50, \"tax\": {\"type\": \"vat20\"}}], \"payments\": [{\"type\": \"cash\", \"sum\": 50}]}",
             secret);
    runJsonTask(handle, task, answer, 2048);
}

static void receiptWithBuyerPhone(void *handle, const char *secret)
{
    wchar_t value[64];
    swprintf(value, 64, L"%s", secret);
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_str(handle, 1008, value);
    CHECK_OK(handle, librvk_open_receipt(handle));
    librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Морс");
    librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 90.00);
    librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 1);
    librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    CHECK_OK(handle, librvk_registration(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 90.00);
    CHECK_OK(handle, librvk_payment(handle));
    CHECK_OK(handle, librvk_close_receipt(handle));
}

/* A receipt with the buyer's e-mail, then its document's attributes read back from the fiscal
 * storage (the register only: the stand-ins answer no documents). */
static void documentReadBack(void *handle, const char *secret)
{
    int number = 0;
    int found = 0;
    receiptWithBuyerPhone(handle, secret);
    if (throughServer)
        return;
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_LAST_DOCUMENT);
    if (librvk_fn_query_data(handle) == 0)
        number = (int)librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
    CHECK(number > 0);
    librvk_set_param_int(handle, LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS);
    librvk_set_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER, number);
    CHECK_OK(handle, librvk_begin_read_records(handle));
    while (librvk_read_next_record(handle) == 0)
        found |= librvk_get_param_int(handle, LIBRVK_PARAM_TAG_NUMBER) == 1008;
    librvk_end_read_records(handle);
    CHECK(found); /* the caller gets the tag: only the logs must not hold it */
}

struct Case {
    const char *call;
    void (*run)(void *handle, const char *secret);
    const char *secret;
};

static const struct Case CASES[] = {
    {"write of setting 270", writeSetting, WRITTEN_SETTING},
    {"read of setting 270", readSetting, READ_SETTING},
    {"setting 270 in JSON tasks", settingInATask, TASK_SETTING},
    {"sale with clientInfo", saleWithClientInfo, CLIENT_EMAIL},
    {"receipt with the buyer's tag 1008", receiptWithBuyerPhone, BUYER_PHONE},
    {"the buyer's tag read back in the document", documentReadBack, READ_BACK_EMAIL},
};

/* The handle through a stand-in whose answer to a read of a setting is the given value without
 * its number (as a server answers it; rpc: the remote driver server, else the register's
 * driver service); or, directly, the emulated register. */
static void *openHandle(const char *mode)
{
    const int rpc = strcmp(mode, "rpc") == 0;
    if (rpc || strcmp(mode, "service") == 0) {
        char command[512];
        char reply[256];
        if (rpc)
            snprintf(command, sizeof command,
                     "answer librvk_read_device_setting {\"p\": [{\"t\": 3, \"s\": 0, \"n\": %d, \"np\": false, "
                     "\"u\": false, \"v\": \"%s\"}], \"e\": {\"c\": 0, \"d\": \"\"}}",
                     LIBRVK_PARAM_SETTING_VALUE, READ_SETTING);
        else
            snprintf(command, sizeof command,
                     "answer librvk_read_device_setting {\"data\": {\"params\": [{\"type\": 3, \"id\": %d, "
                     "\"value\": \"%s\"}]}, \"result\": {\"error\": 0, \"description\": \"\"}}",
                     LIBRVK_PARAM_SETTING_VALUE, READ_SETTING);
        controlLines("RVK10_STANDIN_CONTROL", command, reply, sizeof reply);
        CHECK(strstr(reply, "OK") != NULL);
        return openThroughStandin(rpc);
    }
    return openRegister(0);
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "direct";
    struct SyslogCopy syslogCopy;
    char path[512];
    char hex[64];
    void *handle;
    int port;
    makeHome(home);
    snprintf(path, sizeof path, "%s/syslog-copy.txt", home);
    port = startSyslog(&syslogCopy, path);
    CHECK(port > 0);
    if (port <= 0)
        return 1;
    CHECK(writeDebugLogConfiguration(home, port));
    throughServer = strcmp(mode, "direct") != 0;
    handle = openHandle(mode);
    if (!handle)
        return 1;
    librvk_set_param_str(handle, 1021, L"Кассир Петрова");
    CHECK_OK(handle, librvk_operator_login(handle));
    librvk_open_shift(handle);
    for (size_t i = 0; i < sizeof CASES / sizeof CASES[0]; ++i)
        CASES[i].run(handle, CASES[i].secret);
    if (librvk_is_opened(handle) == 1)
        CHECK(librvk_close(handle) == 0);
    librvk_destroy(&handle);
    stopSyslog(&syslogCopy);

    for (size_t i = 0; i < sizeof CASES / sizeof CASES[0]; ++i) {
        const char *secret = CASES[i].secret;
        CHECK(filesHolding(home, secret, CASES[i].call) == 0);
        hexOf(secret, 0, hex);
        CHECK(filesHolding(home, hex, CASES[i].call) == 0);
        hexOf(secret, 6, hex);
        CHECK(filesHolding(home, hex, CASES[i].call) == 0);
    }
    /* Both logs were written, at debug level, with the calls' lines. */
    snprintf(path, sizeof path, "%s/suite10/logs/all.log", home);
    CHECK(fileHolds(path, "DEBUG [Transport]") || fileHolds(path, "DEBUG [TCP]"));
    CHECK(fileHolds(path, "LIBRVK_PARAM_SETTING_VALUE"));
    snprintf(path, sizeof path, "%s/syslog-copy.txt", home);
    CHECK(fileHolds(path, "LIBRVK_PARAM_SETTING_VALUE"));
    removeHome(home);
    printf("%s: %d failures\n", mode, failures);
    return failures ? 1 : 0;
}
