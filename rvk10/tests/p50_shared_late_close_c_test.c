/*
 * A receipt's close that fails on a register another host uses, from a C program through the C
 * interface. The first handle reaches the register through the fault proxy of tools/
 * (with_proxy.py), which holds its receipt's close on the way; meanwhile the second handle, on
 * the register's own port, sells a receipt of its own (its sale begins by cancelling the receipt
 * left open, the first handle's). Once that sale has ended, the test releases the held close,
 * and it reaches the register too late: the register has no receipt open, and its last document
 * is the other handle's. That the register holds no open document proves nothing about whose
 * its last document is: the first handle's sale must not answer that document as its own
 * receipt without saying that its close failed ("closedAfterFailure" in the answer's warnings).
 * A close whose answer is lost on a register of one host (the register made the receipt) still
 * answers the receipt's document, with the same warning.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <pthread.h>
#include <time.h>

#include "p50_c_test_support.h"

/* A JSON sale of one borscht at 350.00 in cash. */
#define P50_JSON_BORSCHT_SALE                                                                              \
    L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"items\": [{\"type\": \"position\", "             \
    L"\"name\": \"Борщ\", \"price\": 350, \"quantity\": 1, \"amount\": 350, \"tax\": {\"type\": \"vat20\"}}], " \
    L"\"payments\": [{\"type\": \"cash\", \"sum\": 350}]}"

static char text[1 << 18];

/* One JSON sale: whether it succeeded, its answer without blanks. */
struct Sale {
    void *handle;
    int succeeded;
    wchar_t answer[65536];
};

static void *sell(void *argument)
{
    struct Sale *sale = argument;
    wchar_t *to = sale->answer;
    librvk_set_param_str(sale->handle, LIBRVK_PARAM_JSON_DATA, P50_JSON_BORSCHT_SALE);
    sale->answer[0] = 0;
    sale->succeeded = librvk_process_json(sale->handle) == 0;
    if (!sale->succeeded)
        return NULL;
    librvk_get_param_str(sale->handle, LIBRVK_PARAM_JSON_DATA, sale->answer, 65536);
    for (const wchar_t *from = sale->answer; *from; ++from) {
        if (*from != L' ' && *from != L'\n' && *from != L'\t')
            *to++ = *from;
    }
    *to = 0;
    return NULL;
}

/* The fiscal document number of a sale's answer, -1 when it has none. */
static long documentOf(const struct Sale *sale)
{
    const wchar_t *number = wcsstr(sale->answer, L"\"fiscalDocumentNumber\":");
    return number ? wcstol(number + wcslen(L"\"fiscalDocumentNumber\":"), NULL, 10) : -1;
}

static int closedAfterFailure(const struct Sale *sale)
{
    return wcsstr(sale->answer, L"\"closedAfterFailure\":true") != NULL;
}

/* The register's last fiscal document number. */
static long lastDocument(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_LAST_DOCUMENT);
    CHECK_OK(handle, librvk_fn_query_data(handle));
    return (long)librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
}

/* The value after `word` in the proxy's counts. */
static long proxyCount(const char *word)
{
    const char *at;
    controlLines("RVK10_PROXY_CONTROL", "counts", text, sizeof text);
    at = strstr(text, word);
    return at ? strtol(at + strlen(word), NULL, 10) : -1;
}

/* One command to the proxy, answered with `answer` (when given) and "OK". */
static void proxyAnswering(const char *command, const char *answer)
{
    controlLines("RVK10_PROXY_CONTROL", command, text, sizeof text);
    if (occurrences(text, "OK") == 0 || (answer && strstr(text, answer) == NULL)) {
        fprintf(stderr, "proxy \"%s\": %s\n", command, text);
        ++failures;
    }
}

static void proxy(const char *command)
{
    proxyAnswering(command, NULL);
}

/* Waits, 50 ms at a time, until the proxy holds a request (at most 60 s). */
static int untilHeld(void)
{
    const struct timespec pause = {0, 50 * 1000 * 1000};
    for (int i = 0; i < 1200; ++i) {
        if (proxyCount("holding ") >= 1)
            return 1;
        nanosleep(&pause, NULL);
    }
    return 0;
}

/* The second handle, on the register's own port (RVK10_REGISTER_PORT). */
static void *openOwnPort(void)
{
    const char *own = getenv("RVK10_REGISTER_PORT");
    const char *through = getenv("RVK10_EMULATOR_PORT");
    void *handle;
    CHECK(own != NULL);
    setenv("RVK10_EMULATOR_PORT", own ? own : "0", 1);
    handle = openRegister(0);
    setenv("RVK10_EMULATOR_PORT", through, 1);
    return handle;
}

static void lateCloseOnASharedRegister(void *first, void *second)
{
    static struct Sale ours;
    static struct Sale theirs;
    pthread_t thread;
    const long before = lastDocument(second);

    /* Held until the other sale has ended, however long the machine takes for it. */
    proxy("fault up hold-request until-release match hex:6232 once");
    ours.handle = first;
    CHECK(pthread_create(&thread, NULL, sell, &ours) == 0);
    CHECK(untilHeld());
    theirs.handle = second;
    sell(&theirs);
    CHECK(theirs.succeeded);
    CHECK(documentOf(&theirs) == before + 1);
    CHECK(!closedAfterFailure(&theirs));
    /* Our close was held all along, and now goes on. */
    proxyAnswering("release", "released 1");
    pthread_join(thread, NULL);

    /* One document made, the other handle's; ours was cancelled by its sale. */
    CHECK(lastDocument(first) == before + 1);
    if (ours.succeeded && !closedAfterFailure(&ours)) {
        fprintf(stderr, "the late close answered %ls as its receipt\n", ours.answer);
        ++failures;
    }
    proxy("clear");
}

static void lostCloseAnswer(void *first)
{
    static struct Sale sale;
    const long before = lastDocument(first);
    const int receipts = receiptsOnTheRegister();

    /* The register closes the receipt and restarts before it answers. */
    control("fault reboot after-close once");
    sale.handle = first;
    sell(&sale);
    CHECK(receiptsOnTheRegister() == receipts + 1);
    CHECK(sale.succeeded);
    CHECK(documentOf(&sale) == before + 1);
    CHECK(closedAfterFailure(&sale));
    control("clear");

    /* A close that was answered says nothing of the kind. */
    sell(&sale);
    CHECK(sale.succeeded);
    CHECK(documentOf(&sale) == before + 2);
    CHECK(!closedAfterFailure(&sale));
}

int main(void)
{
    void *first;
    void *second;
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    first = openRegister(0);
    second = openOwnPort();
    if (librvk_is_opened(first) == 1 && librvk_is_opened(second) == 1) {
        /* The shift is open before the sales, so that each makes one document. */
        librvk_set_param_str(first, 1021, L"Кассир Иванова");
        CHECK_OK(first, librvk_operator_login(first));
        CHECK_OK(first, librvk_open_shift(first));
        lateCloseOnASharedRegister(first, second);
        lostCloseAnswer(first);
    }
    closeHandle(second);
    return closeRegister(first);
}
