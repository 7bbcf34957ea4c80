/*
 * The registration data in a sale's answer (registration number, tax service site, storage
 * number) are read from the register once per open handle, as a C program sees it: a change the
 * register makes behind the driver's back shows once the handle is reopened, and a registration
 * made through the driver shows in the very next sale. Against the protocol 5.0 emulator
 * (RVK10_EMULATOR_PORT), whose registration the test changes through its control port
 * (RVK10_EMULATOR_CONTROL).
 */
#define _GNU_SOURCE
#include <locale.h>

#include "../../tests/p50_c_test_support.h"

static wchar_t answer[65536];

/* One task that must succeed; its answer stays in `answer`. */
static void runTask(void *handle, const wchar_t *task)
{
    runJsonTask(handle, task, answer, sizeof answer / sizeof answer[0]);
}

/* A sale whose answer carries exactly this registration number and tax service site. */
static void saleAnswers(void *handle, const wchar_t *registrationNumber, const wchar_t *site, const char *when)
{
    wchar_t expected[256];
    runTask(handle, P50_JSON_TEA_SALE);
    swprintf(expected, 256, L"\"fnNumber\":\"9999078900012345\",\"fnsUrl\":\"%ls\",\"registrationNumber\":\"%ls\",",
             site, registrationNumber);
    if (wcsstr(answer, expected) == NULL) {
        fprintf(stderr, "%s: the answer %ls lacks %ls\n", when, answer, expected);
        ++failures;
    }
}

/* The receipt line width in pixels of the register's status. */
static int lineWidth(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    CHECK_OK(handle, librvk_query_data(handle));
    return (int)librvk_get_param_int(handle, LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX);
}

static void reopen(void *handle)
{
    CHECK(librvk_close(handle) == 0);
    CHECK_OK(handle, librvk_open(handle));
}

int main(void)
{
    void *handle;
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1) {
        saleAnswers(handle, L"0000000001012345", L"www.nalog.gov.ru", "first sale");

        /* Changed behind the driver's back: the open handle keeps what it read, a reopened one
         * reads the register again. */
        control("registration 1037 0000000002054321");
        control("registration 1060 www.example.ru");
        saleAnswers(handle, L"0000000001012345", L"www.nalog.gov.ru", "same handle");
        reopen(handle);
        saleAnswers(handle, L"0000000002054321", L"www.example.ru", "after the reopen");
        saleAnswers(handle, L"0000000002054321", L"www.example.ru", "the sale after");

        /* A change of the registration's parameters through the driver (in a closed shift)
         * makes the next sale read them again: the register's number and site, as the register
         * keeps them now. */
        runTask(handle, L"{\"type\": \"closeShift\"}");
        control("registration 1037 0000000003099999");
        control("registration 1060 www.nalog.gov.ru");
        librvk_set_param_int(handle, LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CHANGE_PARAMETERS);
        librvk_set_param_int(handle, 1209, LIBRVK_FFD_1_2);
        librvk_set_param_str(handle, 1048, L"ООО Велмора");
        CHECK_OK(handle, librvk_fn_operation(handle));
        expectError(handle, 0, NULL);
        runTask(handle, L"{\"type\": \"openShift\"}");
        saleAnswers(handle, L"0000000003099999", L"www.nalog.gov.ru", "after the registration");

        /* The paper's width changed behind the driver's back: kept over a sale, read again
         * after the settings are committed through the driver. */
        CHECK(lineWidth(handle) == 576);
        control("answer fiscal 5031 * 3030 384;");
        runTask(handle, P50_JSON_TEA_SALE);
        CHECK(lineWidth(handle) == 576);
        CHECK_OK(handle, librvk_commit_settings(handle));
        CHECK(lineWidth(handle) == 384);
    }
    return closeRegister(handle);
}
