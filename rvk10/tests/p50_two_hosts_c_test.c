/*
 * Two handles on one protocol 5.0 register, as two programs (or a terminal's service and a
 * second program) share a register on the network: the register numbers the frames of all its
 * hosts in one sequence, so each handle finds it expecting another frame id after the other
 * handle's work. A command the register refused for its frame id was never run: it is sent
 * again, also when it is one that must never run twice (cancelling, closing), and every sale
 * of either handle is registered exactly once. Against the emulator (RVK10_EMULATOR_PORT).
 */
#define _GNU_SOURCE
#include <locale.h>

#include "p50_c_test_support.h"

static wchar_t answer[65536];

/* A JSON sale on the handle: the fiscal document number of its answer, -1 when it failed. */
static long jsonSale(void *handle, const char *who)
{
    const wchar_t *number;
    runJsonTask(handle, P50_JSON_TEA_SALE, answer, sizeof answer / sizeof answer[0]);
    if (answer[0] == 0) {
        fprintf(stderr, "%s: the sale failed\n", who);
        return -1;
    }
    number = wcsstr(answer, L"\"fiscalDocumentNumber\":");
    if (number == NULL) {
        fprintf(stderr, "%s: the answer %ls has no document number\n", who, answer);
        ++failures;
        return -1;
    }
    return wcstol(number + wcslen(L"\"fiscalDocumentNumber\":"), NULL, 10);
}

/* The register's last fiscal document number, read through the handle. */
static long lastDocument(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_LAST_DOCUMENT);
    CHECK_OK(handle, librvk_fn_query_data(handle));
    return (long)librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
}

int main(void)
{
    void *first;
    void *second;
    long number;
    int round;
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    first = openRegister(0);
    second = openRegister(0);
    if (librvk_is_opened(first) == 1 && librvk_is_opened(second) == 1) {
        /* The first handle's first command after the second one's sale cancels a receipt (a
         * command never sent twice): no receipt is open, which is the register's answer, not a
         * lost connection. */
        sellBorscht(second, 1);
        CHECK(librvk_cancel_receipt(first) != 0);
        expectError(first, LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, NULL);

        /* Sales of both handles in turn, JSON tasks and direct calls: each is the next document. */
        number = lastDocument(first);
        for (round = 0; round < 3; ++round) {
            CHECK(jsonSale(first, "first handle") == ++number);
            CHECK(jsonSale(second, "second handle") == ++number);
            sellBorscht(first, 2);
            CHECK(lastDocument(second) == ++number);
            sellBorscht(second, 3);
            CHECK(lastDocument(first) == ++number);
        }
    }
    closeHandle(second);
    return closeRegister(first);
}
