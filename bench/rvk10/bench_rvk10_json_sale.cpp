// Benchmark rvk10-json-sale: 500 sales of 10 positions paid in cash and by card, each one JSON
// task of type "sell" through librvk_process_json, on a protocol 5.0 register: the register
// emulator on 127.0.0.1 with its built-in answers.
//
// Floor, measured in the same run on the same register: the same 500 sales made by direct
// calls of the C interface, as a program without the task engine makes them, with the same
// register exchanges the task makes (open, ten registrations, total, two payments, close, and
// the queries around them: see directSale). The ratio is the task engine's own work: the
// validation of the whole task, the script and the answer's JSON.
//
// The two kinds of sale take turns, one of each at a time, so that a change in the load of the
// machine weighs on both alike.
//
// Both run with the driver's log configured as the other rvk10 benchmarks measure: nothing per
// command or packet (the "FiscalPrinter" and "Transport" categories at WARN). The JSON sales
// are measured once more with the log a venue installs (the library's default configuration,
// its system log one of the benchmark's own, see bench::LocalSyslog) against the same floor.
//
// Last lines: BENCH rvk10-json-sale-defaultlog: <ms> ms floor <ms> ms ratio <r> goal <= 2
//             BENCH rvk10-json-sale: <ms> ms floor <ms> ms ratio <r> goal <= 1.5

#include <filesystem>
#include <string>

#include "bench_emulator.h"
#include "librvk10.h"
#include "utils/logger.h"

namespace {

const int Sales = bench::benchSize("rvk10-json-sale", 500);
constexpr int Positions = 10;
constexpr double Goal = 1.5;
// With the log a venue installs.
constexpr double DefaultLogGoal = 2.0;
// The default-log sales and their floor take turns, 25 sales at a time (twenty turns of the
// default 500).
const int Rounds = bench::turnsOf(Sales, 25);

void check(void *handle, int result, const char *what)
{
    if (result != 0) {
        std::fprintf(stderr, "rvk10-json-sale: %s failed with %d\n", what, librvk_error_code(handle));
        std::exit(1);
    }
}

std::wstring saleTask()
{
    std::wstring task = L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"items\": [";
    for (int i = 0; i < Positions; ++i) {
        task += std::wstring(i ? L", " : L"") + L"{\"type\": \"position\", \"name\": \"Чай\", \"price\": 50, "
                                                L"\"quantity\": 2, \"amount\": 100, \"tax\": {\"type\": \"vat20\"}}";
    }
    return task + L"], \"payments\": [{\"type\": \"electronically\", \"sum\": 600}, {\"type\": \"cash\", \"sum\": 400}]}";
}

// A query of the fiscal storage: its data type and, for a tag value, the tag.
void storageQuery(void *handle, int type, int tag = 0)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, type);
    if (type == LIBRVK_FNDT_TAG_VALUE)
        librvk_set_param_int(handle, LIBRVK_PARAM_TAG_NUMBER, tag);
    check(handle, librvk_fn_query_data(handle), "fn_query_data");
}

// The sale as a program without the task engine makes it, with the register exchanges the
// "sell" task makes around its receipt: before it the storage's tags 1009 and 1187, the
// cancelling of a receipt left open (keeping the marking table) and the storage's format
// versions; after it the register's status, the storage's last document, its information, the
// tags 1037 and 1060, the document by its number, whether the document is closed and the
// storage's shift.
void directSale(void *handle)
{
    storageQuery(handle, LIBRVK_FNDT_TAG_VALUE, 1009);
    storageQuery(handle, LIBRVK_FNDT_TAG_VALUE, 1187);
    librvk_set_param_bool(handle, LIBRVK_PARAM_CLEAR_MARKING_TABLE, 0);
    // No receipt is open: the register refuses, as it refuses the task's own cancelling.
    librvk_cancel_receipt(handle);
    storageQuery(handle, LIBRVK_FNDT_FFD_VERSIONS);
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    check(handle, librvk_open_receipt(handle), "open_receipt");
    for (int i = 0; i < Positions; ++i) {
        librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Чай");
        librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 50);
        librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 2);
        librvk_set_param_double(handle, LIBRVK_PARAM_POSITION_SUM, 100);
        librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
        librvk_set_param_bool(handle, LIBRVK_PARAM_USE_ONLY_TAX_TYPE, 1);
        check(handle, librvk_registration(handle), "registration");
    }
    librvk_set_param_double(handle, LIBRVK_PARAM_SUM, 1000);
    check(handle, librvk_receipt_total(handle), "receipt_total");
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 600);
    check(handle, librvk_payment(handle), "payment");
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 400);
    check(handle, librvk_payment(handle), "payment");
    check(handle, librvk_close_receipt(handle), "close_receipt");
    librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    check(handle, librvk_query_data(handle), "query_data");
    storageQuery(handle, LIBRVK_FNDT_LAST_DOCUMENT);
    const unsigned int document = librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER);
    storageQuery(handle, LIBRVK_FNDT_FN_INFO);
    storageQuery(handle, LIBRVK_FNDT_TAG_VALUE, 1037);
    storageQuery(handle, LIBRVK_FNDT_TAG_VALUE, 1060);
    librvk_set_param_int(handle, LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER);
    librvk_set_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER, document);
    check(handle, librvk_fn_query_data(handle), "fn_query_data");
    check(handle, librvk_check_document_closed(handle), "check_document_closed");
    storageQuery(handle, LIBRVK_FNDT_SHIFT);
}

}

int main()
{
    const std::string home = bench::driverHome("rvk10-json-sale");
    bench::configureLog(home, {"FiscalPrinter", "Transport"});
    const int port = bench::startEmulator({}).port();

    void *handle = nullptr;
    librvk_create(&handle);
    librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"500");
    librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"2");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, std::to_wstring(port).c_str());
    librvk_apply_single_settings(handle);
    check(handle, librvk_open(handle), "open");

    const std::wstring task = saleTask();
    auto jsonSale = [&] {
        librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, task.c_str());
        check(handle, librvk_process_json(handle), "process_json");
    };
    auto timed = [](auto sale) {
        const auto start = bench::Clock::now();
        sale();
        return bench::millisecondsSince(start);
    };
    // One of each to settle the driver's caches.
    jsonSale();
    directSale(handle);
    // The two kinds of sale take turns, so that both meet the same load of the machine.
    double floor = 0;
    double value = 0;
    for (int i = 0; i < Sales; ++i) {
        floor += timed([&] { directSale(handle); });
        value += timed(jsonSale);
    }
    // With the log a venue installs, against the same floor: the sales in turns of a share at
    // a time, each share with its own configuration read.
    const bench::LocalSyslog syslog;
    const auto sales = [&](auto sale, bool defaultLog) {
        if (defaultLog)
            bench::configureDefaultLog(home, syslog);
        else
            bench::configureLog(home, {"FiscalPrinter", "Transport"});
        Rvk10::Logger::instance()->reconfigure();
        return timed([&] {
            for (int i = 0; i < Sales / Rounds; ++i)
                sale();
        });
    };
    const bench::Figure defaultLog = bench::inTurns(
        Rounds, [&] { return sales(jsonSale, true); }, [&] { return sales([&] { directSale(handle); }, false); });
    librvk_close(handle);
    librvk_destroy(&handle);
    bench::stopEmulator();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("sales: %d of %d positions and two payments\n", Sales, Positions);
    bench::printBench(bench::sizedName("rvk10-json-sale", "-defaultlog", Sales), defaultLog, DefaultLogGoal);
    bench::benchLine(bench::benchLabel("rvk10-json-sale", Sales).c_str(), value, floor, "ms", Goal);
    return 0;
}
