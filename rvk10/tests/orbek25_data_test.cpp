// The driver's data queries on the protocol 2.x device: which register each reads with
// which parameters, how its answer is read, the selectors they require, and the same on the
// emulator's 2.x mode.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "p2x_query_case.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;
using P2x::outputsOf;
using P2x::out;

namespace {

TEST(Orbek25Data, EachDataTypeReadsItsRegister)
{
    const int DT = LIBRVK_PARAM_DATA_TYPE;
    const int R = LIBRVK_PARAM_RECEIPT_TYPE;
    const int C = LIBRVK_PARAM_COUNTER_TYPE;
    const P2x::QueryCase cases[] = {
        {"cash-in sum", {{DT, LIBRVK_DT_CASHIN_SUM}}, {{"91 04 00 00", {"55 00 00 00 00 01 23 45"}}},
         {hex("91 04 00 00")}, out(LIBRVK_PARAM_SUM, L"123.45")},
        {"a correction receipt type reads parameter 0", {{DT, LIBRVK_DT_REGISTRATIONS_SUM}, {R, 3}},
         {{"91 01 00 00", {"55 00 00 00 00 00 10 00"}}}, {hex("91 01 00 00")}, out(LIBRVK_PARAM_SUM, L"10")},
        {"payment sum: the payment type plus 1", {{DT, LIBRVK_DT_PAYMENT_SUM}, {R, 2}, {LIBRVK_PARAM_PAYMENT_TYPE, 1}},
         {{"91 03 02 02", {"55 00 00 00 00 00 00 05"}}}, {hex("91 03 02 02")}, out(LIBRVK_PARAM_SUM, L"0.05")},
        {"shift totals of buys", {{DT, LIBRVK_DT_SHIFT_TOTALS}, {R, 4}}, {{"91 0C 01 00", {"55 00 00 00 00 00 00 01 00"}}},
         {hex("91 0C 01 00")}, out(LIBRVK_PARAM_SUM, L"1")},
        {"shift totals of a correction receipt", {{DT, LIBRVK_DT_SHIFT_TOTALS}, {R, 3}}, {}, {}, L"",
         LIBRVK_ERROR_INVALID_RECEIPT_TYPE},
        {"cutter counter, resettable", {{DT, LIBRVK_DT_CUTTER_RESOURCE}, {C, 1}}, {{"91 21 02 00", {"55 00 10 27 00 00"}}},
         {hex("91 21 02 00")}, out(LIBRVK_PARAM_COUNT, L"10000")},
        {"an unknown counter type", {{DT, LIBRVK_DT_TERMAL_RESOURCE}, {C, 2}}, {}, {}, L"", LIBRVK_ERROR_INVALID_COUNTER_TYPE},
        {"step counter without its step", {{DT, LIBRVK_DT_STEP_RESOURCE}, {C, 0}}, {}, {}, L"", LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"negative revenue", {{DT, LIBRVK_DT_REVENUE}}, {{"91 0B 00 00", {"55 00 01 00 00 00 00 12 34"}}},
         {hex("91 0B 00 00")}, out(LIBRVK_PARAM_SUM, L"-12.34")},
        {"receipt tax sum while a receipt is open", {{DT, LIBRVK_DT_RECEIPT_TAX_SUM}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20}},
         {{"91 13 00 00", {"55 00 00 01 00 01 00 00 00 07"}}, {"91 3D 01 00", {"55 00 00 00 00 02 00"}}},
         {hex("91 13 00 00"), hex("91 3D 01 00")}, out(LIBRVK_PARAM_SUM, L"2")},
        {"receipt tax sum with no receipt and nothing kept", {{DT, LIBRVK_DT_RECEIPT_TAX_SUM}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT10}},
         {{"91 13 00 00", {"55 00 00 00 00 01 00 00 00 07"}}}, {hex("91 13 00 00")}, out(LIBRVK_PARAM_SUM, L"0")},
        {"configuration version without its release unit", {{DT, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, 1}},
         {{"9D 91", {"55 00 03 01 00 47 21"}}, {"9D 11", {"55 6D"}}}, {hex("9D 91"), hex("9D 11")},
         out(LIBRVK_PARAM_UNIT_VERSION, L"3.1.4721") + out(LIBRVK_PARAM_UNIT_RELEASE_VERSION, L"4")},
        {"control unit version", {{DT, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, 3}}, {{"91 24 00 00", {"55 00 21"}}},
         {hex("91 24 00 00")}, out(LIBRVK_PARAM_UNIT_VERSION, L"2.1")},
        {"power source of four bytes", {{DT, LIBRVK_DT_POWER_SOURCE_STATE}, {LIBRVK_PARAM_POWER_SOURCE_TYPE, 2}},
         {{"91 26 02 00", {"55 00 03 05 12 00"}}}, {hex("91 26 02 00")},
         out(LIBRVK_PARAM_USE_BATTERY, L"true") + out(LIBRVK_PARAM_BATTERY_CHARGING, L"true") +
             out(LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, L"true") + out(LIBRVK_PARAM_VOLTAGE, L"5.12")},
        {"all cancellations counted", {{DT, LIBRVK_DT_CANCELLATION_COUNT_ALL}},
         {{"91 41 01 00", {"55 00 00 00 00 00 09 00 00 00 00 01"}}, {"91 41 02 00", {"55 00 00 00 00 00 00 00 00 00 00 02"}},
          {"91 41 04 00", {"55 00 00 00 00 00 00 00 00 00 00 03"}}, {"91 41 05 00", {"55 00 00 00 00 00 00 00 00 00 00 04"}}},
         {hex("91 41 01 00"), hex("91 41 02 00"), hex("91 41 04 00"), hex("91 41 05 00")}, out(LIBRVK_PARAM_DOCUMENTS_COUNT, L"10")},
        {"a short cancellation count", {{DT, LIBRVK_DT_CANCELLATION_COUNT_ALL}}, {{"91 41 01 00", {"55 00 00 00 00 00 09 00 00"}}},
         {hex("91 41 01 00")}, L"", LIBRVK_ERROR_INCORRECT_DATA},
        {"short status", {{DT, LIBRVK_DT_SHORT_STATUS}}, {{"3F", {"44 00 01 26 12 18 10 00 00 28 00 00 00 00 45 00 00 30 00"}}}, {hex("3F")},
         out(LIBRVK_PARAM_CASHDRAWER_OPENED, L"true") + out(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT, L"true") +
             out(LIBRVK_PARAM_COVER_OPENED, L"true")},
        {"pictures on an older register", {{DT, LIBRVK_DT_PICTURES_ARRAY_INFO}}, {{"7D 02", {"55 6C"}}, {"8C", {"55 00 01 00 04"}}},
         {hex("7D 02"), hex("8C")}, out(LIBRVK_PARAM_COUNT, L"4")},
        {"fatal status", {{DT, LIBRVK_DT_FATAL_STATUS}}, {}, {}, L"", LIBRVK_ERROR_NOT_SUPPORTED},
        {"ethernet information", {{DT, LIBRVK_DT_ETHERNET_INFO}}, {}, {}, L"", LIBRVK_ERROR_NOT_SUPPORTED},
        {"scripts information", {{DT, LIBRVK_DT_SCRIPTS_INFO}}, {}, {}, L"", LIBRVK_ERROR_NOT_SUPPORTED},
        {"no data type", {{R, 1}}, {}, {}, L"", LIBRVK_ERROR_NO_REQUIRED_PARAM},
    };
    for (const P2x::QueryCase &c : cases)
        P2x::runQueryCase(c, &P2x::Device::queryDeviceData);
}

TEST(Orbek25DataOnEmulator, TheRegistersStateIsRead)
{
    P2x::OnEmulator<> on;
    auto query = [&](int type) {
        Params params;
        params.integer(LIBRVK_PARAM_DATA_TYPE, static_cast<std::uint32_t>(type));
        Outputs output;
        on.device->queryDeviceData(params.list, output, {});
        return outputsOf(output);
    };
    EXPECT_EQ(out(LIBRVK_PARAM_MODEL, L"69") + out(LIBRVK_PARAM_UNIT_VERSION, L"3.1.4721") +
                  out(LIBRVK_PARAM_MODEL_NAME, L"VL-EMU-2X"),
              query(LIBRVK_DT_MODEL_INFO));
    EXPECT_EQ(out(LIBRVK_PARAM_RECEIPT_LINE_LENGTH, L"48") + out(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX, L"576"),
              query(LIBRVK_DT_RECEIPT_LINE_LENGTH));
    EXPECT_EQ(out(LIBRVK_PARAM_SUM, L"0"), query(LIBRVK_DT_CASH_SUM));
    EXPECT_EQ(out(LIBRVK_PARAM_MAC_ADDRESS, L"00:1A:2B:3C:4D:5E"), query(LIBRVK_DT_MAC_ADDRESS));
    EXPECT_EQ(out(LIBRVK_PARAM_COUNT, L"0"), query(LIBRVK_DT_PICTURES_ARRAY_INFO));
    const std::wstring shift = query(LIBRVK_DT_SHIFT_STATE);
    EXPECT_EQ(0u, shift.find(out(LIBRVK_PARAM_SHIFT_STATE, std::to_wstring(LIBRVK_SS_CLOSED)))) << std::string(shift.begin(), shift.end());
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { query(LIBRVK_DT_CASHIN_SUM); })) << "register 4 is not the emulator's";
}

}
