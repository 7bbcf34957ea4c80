// The data query of the protocol 5.0 device by data type: the selectors checked (and mapped
// to device codes) before anything is sent, the commands each type sends (the emulator answers
// only the rows of a case) and the outputs it gives, in order.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

void runCases(const std::vector<P50QueryCase> &cases)
{
    runQueryCases(&Orbek50FiscalPrinter::queryDeviceData, cases);
}

const int TYPE = LIBRVK_PARAM_DATA_TYPE;
const int RECEIPT = LIBRVK_PARAM_RECEIPT_TYPE;

}

TEST(Orbek50DataQuery, SumsAndCountsBySelector)
{
    runCases({
        {"no data type", {}, {}, LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        {"payment type checked first", {}, {{TYPE, LIBRVK_DT_PAYMENT_SUM}, {RECEIPT, 99}, {LIBRVK_PARAM_PAYMENT_TYPE, 12}},
         LIBRVK_ERROR_INVALID_PAYMENT_TYPE, {}},
        {"payment 7 of buy returns: register 0131h",
         {"fiscal 5132 1002;\\x31\\x01\\x00\\x00; 3030 12.5;"},
         {{TYPE, LIBRVK_DT_PAYMENT_SUM}, {RECEIPT, LIBRVK_RT_BUY_RETURN}, {LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_7}},
         0, {{LIBRVK_PARAM_SUM, L"12.5"}}},
        {"card sum from the shift counters",
         {"fiscal 3134 1; 3030 5;10.5;20.25;0;0;0;"},
         {{TYPE, LIBRVK_DT_PAYMENT_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY}},
         0, {{LIBRVK_PARAM_SUM, L"20.25"}}},
        {"payment without a receipt type", {}, {{TYPE, LIBRVK_DT_PAYMENT_SUM}, {LIBRVK_PARAM_PAYMENT_TYPE, 1}},
         LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        {"department 0 of sell returns", {"fiscal 5132 1002;\\x10\\x02\\x00\\x00; 3030 7.77;"},
         {{TYPE, LIBRVK_DT_DEPARTMENT_SUM}, {RECEIPT, LIBRVK_RT_SELL_RETURN}, {LIBRVK_PARAM_DEPARTMENT, 0}}, 0,
         {{LIBRVK_PARAM_SUM, L"7.77"}}},
        {"department 1 is the same register", {},
         {{TYPE, LIBRVK_DT_DEPARTMENT_SUM}, {RECEIPT, LIBRVK_RT_SELL_RETURN}, {LIBRVK_PARAM_DEPARTMENT, 1}}, 0,
         {{LIBRVK_PARAM_SUM, L"7.77"}}},
        {"department 6", {}, {{TYPE, LIBRVK_DT_DEPARTMENT_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_DEPARTMENT, 6}},
         LIBRVK_ERROR_INVALID_DEPARTMENT, {}},
        {"department of a correction", {},
         {{TYPE, LIBRVK_DT_DEPARTMENT_SUM}, {RECEIPT, LIBRVK_RT_SELL_CORRECTION}, {LIBRVK_PARAM_DEPARTMENT, 1}},
         LIBRVK_ERROR_INVALID_RECEIPT_TYPE, {}},
        {"grand total of buys", {"fiscal 5132 1002;\\x02\\x00\\x00\\x00; 3030 99999.99;"},
         {{TYPE, LIBRVK_DT_NON_NULLABLE_SUM}, {RECEIPT, LIBRVK_RT_BUY}}, 0, {{LIBRVK_PARAM_SUM, L"99999.99"}}},
        {"shift tax of VAT 20: field 0", {"fiscal 3135 1; 3030 16.67;10.95;0;0;"},
         {{TYPE, LIBRVK_DT_SHIFT_TAX_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20}}, 0,
         {{LIBRVK_PARAM_SUM, L"16.67"}}},
        {"shift tax of VAT 18: the same field", {},
         {{TYPE, LIBRVK_DT_SHIFT_TAX_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT18}}, 0,
         {{LIBRVK_PARAM_SUM, L"16.67"}}},
        {"shift tax beyond the answer", {},
         {{TYPE, LIBRVK_DT_SHIFT_TAX_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO}},
         LIBRVK_ERROR_INVALID_TAX_TYPE, {}},
        {"shift tax of the department type", {},
         {{TYPE, LIBRVK_DT_SHIFT_TAX_SUM}, {RECEIPT, LIBRVK_RT_SELL}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_DEPARTMENT}},
         LIBRVK_ERROR_INVALID_TAX_TYPE, {}},
        {"shift tax of a correction", {},
         {{TYPE, LIBRVK_DT_SHIFT_TAX_SUM}, {RECEIPT, LIBRVK_RT_SELL_CORRECTION}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20}},
         LIBRVK_ERROR_INVALID_RECEIPT_TYPE, {}},
        {"receipt tax of VAT 10", {"fiscal 3136 - 3030 1.5;2.5;"},
         {{TYPE, LIBRVK_DT_RECEIPT_TAX_SUM}, {LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT10}}, 0, {{LIBRVK_PARAM_SUM, L"2.5"}}},
        {"shift totals", {"fiscal 3134 2; 3030 3;1.5;2.25;0.25;"},
         {{TYPE, LIBRVK_DT_SHIFT_TOTALS}, {RECEIPT, LIBRVK_RT_SELL_RETURN}}, 0, {{LIBRVK_PARAM_SUM, L"4"}}},
        {"shift totals of one field", {"fiscal 3134 4; 3030 3;"},
         {{TYPE, LIBRVK_DT_SHIFT_TOTALS}, {RECEIPT, LIBRVK_RT_BUY_RETURN}}, 0, {{LIBRVK_PARAM_SUM, L"0"}}},
        {"shift totals without a receipt type", {}, {{TYPE, LIBRVK_DT_SHIFT_TOTALS}}, LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        {"a templated register without a template", {}, {{TYPE, 200}}, LIBRVK_ERROR_NOT_SUPPORTED, {}},
        {"revenue is a templated register", {}, {{TYPE, LIBRVK_DT_REVENUE}}, LIBRVK_ERROR_NOT_SUPPORTED, {}},
    });
}

TEST(Orbek50DataQuery, StateFromTheStatus)
{
    runCases({
        {"closed shift: no date", {"fiscal 3031 - 3030 65;3;0;9;", "fiscal 3131 - 3030 5;41;12;"},
         {{TYPE, LIBRVK_DT_SHIFT_STATE}}, 0,
         {{LIBRVK_PARAM_SHIFT_STATE, L"0"}, {LIBRVK_PARAM_SHIFT_NUMBER, L"5"}}},
        {"fatal flags bit by bit", {}, {{TYPE, LIBRVK_DT_FATAL_STATUS}}, 0,
         {{LIBRVK_PARAM_NO_SERIAL_NUMBER, L"true"}, {LIBRVK_PARAM_RTC_FAULT, L"false"},
          {LIBRVK_PARAM_SETTINGS_FAULT, L"false"}, {LIBRVK_PARAM_COUNTERS_FAULT, L"false"},
          {LIBRVK_PARAM_USER_MEMORY_FAULT, L"false"}, {LIBRVK_PARAM_SERVICE_COUNTERS_FAULT, L"false"},
          {LIBRVK_PARAM_ATTRIBUTES_FAULT, L"true"}, {LIBRVK_PARAM_FN_FAULT, L"false"},
          {LIBRVK_PARAM_INVALID_FN, L"false"}, {LIBRVK_PARAM_HARD_FAULT, L"false"},
          {LIBRVK_PARAM_MEMORY_MANAGER_FAULT, L"false"}, {LIBRVK_PARAM_SCRIPTS_FAULT, L"false"},
          {LIBRVK_PARAM_WAIT_FOR_REBOOT, L"false"}, {LIBRVK_PARAM_UNIVERSAL_COUNTERS_FAULT, L"false"},
          {LIBRVK_PARAM_COMMODITIES_TABLE_FAULT, L"false"}}},
        {"available operations", {}, {{TYPE, LIBRVK_DT_AVAILABLE_OPERATIONS}}, 0,
         {{LIBRVK_PARAM_AVAILABLE_CLOSING, L"true"}, {LIBRVK_PARAM_AVAILABLE_CANCELLATION, L"false"},
          {LIBRVK_PARAM_AVAILABLE_POSITION_ADDING, L"false"}, {LIBRVK_PARAM_AVAILABLE_PAYMENT, L"true"},
          {LIBRVK_PARAM_AVAILABLE_TOTAL, L"false"}, {LIBRVK_PARAM_AVAILABLE_ATTRIBUTES_ADDING, L"false"}}},
        // opened on 1 January 2024 at midnight: it expires a day later
        {"open shift", {"fiscal 3031 - 3030 0;15;1;4;", "fiscal 3137 - 3030 010124000000;"},
         {{TYPE, LIBRVK_DT_SHIFT_STATE}}, 0,
         {{LIBRVK_PARAM_DATE_TIME, L"1704153600"}, {LIBRVK_PARAM_SHIFT_STATE, L"2"}, {LIBRVK_PARAM_SHIFT_NUMBER, L"5"}}},
        {"receipt sum is the remainder when bit 2 is set", {"fiscal 3133 - 3030 100;40;0;"},
         {{TYPE, LIBRVK_DT_RECEIPT_STATE}}, 0,
         {{LIBRVK_PARAM_RECEIPT_TYPE, L"1"}, {LIBRVK_PARAM_RECEIPT_NUMBER, L"12"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, L"41"},
          {LIBRVK_PARAM_RECEIPT_SUM, L"40"}, {LIBRVK_PARAM_REMAINDER, L"40"}, {LIBRVK_PARAM_CHANGE, L"0"}}},
    });
}

TEST(Orbek50DataQuery, DeviceInformation)
{
    runCases({
        {"unit type 7", {}, {{TYPE, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, 7}}, LIBRVK_ERROR_NOT_SUPPORTED, {}},
        {"control unit", {"system 2231 1; 3030 7.3;"},
         {{TYPE, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, LIBRVK_UT_CONTROL_UNIT}}, 0,
         {{LIBRVK_PARAM_UNIT_VERSION, L"7.3"}}},
        {"configuration", {"fiscal 3232 - 3030 69;7410;5.12.1;tpl-3;conf-4;boot-5;"},
         {{TYPE, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, LIBRVK_UT_CONFIGURATION}}, 0,
         {{LIBRVK_PARAM_UNIT_VERSION, L"conf-4"}}},
        {"templates", {}, {{TYPE, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, LIBRVK_UT_TEMPLATES}}, 0,
         {{LIBRVK_PARAM_UNIT_VERSION, L"tpl-3"}}},
        {"boot", {}, {{TYPE, LIBRVK_DT_UNIT_VERSION}, {LIBRVK_PARAM_UNIT_TYPE, LIBRVK_UT_BOOT}}, 0,
         {{LIBRVK_PARAM_UNIT_VERSION, L"boot-5"}}},
        {"module address", {"system 2231 10; 3030 3.17;"}, {{TYPE, LIBRVK_DT_MODULE_ADDRESS}}, 0,
         {{LIBRVK_PARAM_SEGMENT_ADDRESS, L"3"}, {LIBRVK_PARAM_MODULE_ADDRESS, L"17"}}},
        {"module address, two points", {"system 2231 10; 3030 3..17;"}, {{TYPE, LIBRVK_DT_MODULE_ADDRESS}}, 0,
         {{LIBRVK_PARAM_SEGMENT_ADDRESS, L"3"}, {LIBRVK_PARAM_MODULE_ADDRESS, L"17"}}},
        {"module address without a point", {"system 2231 10; 3030 317;"}, {{TYPE, LIBRVK_DT_MODULE_ADDRESS}},
         LIBRVK_ERROR_INVALID_MODULE_ADDRESS, {}},
        {"module address ending in a point", {"system 2231 10; 3030 3.;"}, {{TYPE, LIBRVK_DT_MODULE_ADDRESS}},
         LIBRVK_ERROR_INVALID_MODULE_ADDRESS, {}},
        {"module address of three parts", {"system 2231 10; 3030 1.2.3;"}, {{TYPE, LIBRVK_DT_MODULE_ADDRESS}},
         LIBRVK_ERROR_INVALID_MODULE_ADDRESS, {}},
        {"battery", {"system 2231 3; 3030 5;", "system 2231 5; 3030 3700;", "system 2231 7; 3030 80;"},
         {{TYPE, LIBRVK_DT_POWER_SOURCE_STATE}, {LIBRVK_PARAM_POWER_SOURCE_TYPE, LIBRVK_PST_BATTERY}}, 0,
         {{LIBRVK_PARAM_USE_BATTERY, L"true"}, {LIBRVK_PARAM_BATTERY_CHARGING, L"false"},
          {LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, L"false"}, {LIBRVK_PARAM_VOLTAGE, L"3.7"},
          {LIBRVK_PARAM_BATTERY_CHARGE, L"80"}}},
        {"power supply", {"system 2231 4; 3030 12000;"},
         {{TYPE, LIBRVK_DT_POWER_SOURCE_STATE}, {LIBRVK_PARAM_POWER_SOURCE_TYPE, LIBRVK_PST_POWER_SUPPLY}}, 0,
         {{LIBRVK_PARAM_VOLTAGE, L"12"}, {LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, L"true"}}},
        {"processor and memory, one read refused",
         {"system 2231 11; 3030 \\x01\\x02\\x03;", "system 2231 12; 3030 \\xAA;", "system 2231 13; 3030 STM32;",
          "system 2231 15; 3030 PRN;", "system 2B4A - 4233", "system 2B4B - 3030 FM24;8192;"},
         {{TYPE, LIBRVK_DT_MCU_INFO}}, 0,
         {{LIBRVK_PARAM_MCU_SN, L"030201"}, {LIBRVK_PARAM_MCU_PART_ID, L"AA"}, {LIBRVK_PARAM_MCU_PART_NAME, L"STM32"},
          {LIBRVK_PARAM_PRINTER_DRIVER_NAME, L"PRN"}, {LIBRVK_PARAM_FRAM_EEPROM_NAME, L"FM24"},
          {LIBRVK_PARAM_FRAM_EEPROM_SIZE, L"8192"}}},
        {"requisites of five fields", {"fiscal 3335 - 3030 9999000011112222;\\s0001;7700000000;nalog.gov.ru;4;"},
         {{TYPE, LIBRVK_DT_CACHE_REQUISITES}}, 0,
         {{LIBRVK_PARAM_FN_SERIAL_NUMBER, L"9999000011112222"}, {LIBRVK_PARAM_ECR_REGISTRATION_NUMBER, L"0001"},
          {LIBRVK_PARAM_OFD_VATIN, L"7700000000"}, {LIBRVK_PARAM_FNS_URL, L"nalog.gov.ru"},
          {LIBRVK_PARAM_FFD_VERSION, L"120"}}},
        {"requisites of two fields", {"fiscal 3335 - 3030 1;2;"}, {{TYPE, LIBRVK_DT_CACHE_REQUISITES}}, 0, {}},
        {"ethernet of seven fields", {"system 2233 2; 3030 30;1;127.0.0.2;255.0.0.0;127.0.0.1;5555;127.0.0.53;"},
         {{TYPE, LIBRVK_DT_ETHERNET_INFO}}, 0,
         {{LIBRVK_PARAM_ETHERNET_CONFIG_TIMEOUT, L"30"}, {LIBRVK_PARAM_ETHERNET_DHCP, L"true"},
          {LIBRVK_PARAM_ETHERNET_IP, L"127.0.0.2"}, {LIBRVK_PARAM_ETHERNET_MASK, L"255.0.0.0"},
          {LIBRVK_PARAM_ETHERNET_GATEWAY, L"127.0.0.1"}, {LIBRVK_PARAM_ETHERNET_PORT, L"5555"},
          {LIBRVK_PARAM_ETHERNET_DNS_IP, L"127.0.0.53"}}},
        {"wi-fi with an empty flag", {"system 2233 3; 3030 30;;127.0.0.2;255.0.0.0;127.0.0.1;5555;"},
         {{TYPE, LIBRVK_DT_WIFI_INFO}}, LIBRVK_ERROR_INTERNAL, {{LIBRVK_PARAM_WIFI_CONFIG_TIMEOUT, L"30"}}},
        {"tape of entity 5: counters read, then refused", {"fiscal 7231 - 3030 1;2;3;4;5;6;7;"},
         {{TYPE, LIBRVK_DT_RECEIPT_TAPE_PATH_LENGTH}, {LIBRVK_PARAM_PRINT_ENTITY_TYPE, 5}}, LIBRVK_ERROR_NOT_SUPPORTED,
         {}},
        {"tape of pictures", {}, {{TYPE, LIBRVK_DT_RECEIPT_TAPE_PATH_LENGTH}, {LIBRVK_PARAM_PRINT_ENTITY_TYPE, LIBRVK_PET_PICTURES}},
         0, {{LIBRVK_PARAM_RECEIPT_TAPE_PATH_LENGTH, L"6"}}},
        {"cutter over the device's life", {},
         {{TYPE, LIBRVK_DT_CUTTER_RESOURCE}, {LIBRVK_PARAM_COUNTER_TYPE, LIBRVK_CT_ROLLUP}}, 0, {{LIBRVK_PARAM_COUNT, L"4"}}},
        // no slot probes: their rows are missing and would fail the call
        {"no pictures", {"fiscal 4333 1; 3030 65535;"}, {{TYPE, LIBRVK_DT_PICTURES_ARRAY_INFO}}, 0,
         {{LIBRVK_PARAM_COUNT, L"0"}}},
        {"three picture slots",
         {"fiscal 4333 1; 3030 2;", "fiscal 4333 1;0; 3030", "fiscal 4333 1;1; 3030", "fiscal 4333 1;2; 3030",
          "fiscal 4333 1;3; 343A"},
         {{TYPE, LIBRVK_DT_PICTURES_ARRAY_INFO}}, 0, {{LIBRVK_PARAM_COUNT, L"3"}}},
        {"last sent document of six fields", {"fiscal 3035 - 3030 0;0;0;0;0;0;"},
         {{TYPE, LIBRVK_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME}}, LIBRVK_ERROR_NOT_SUPPORTED, {}},
        {"last sent document", {"fiscal 3035 - 3030 0;0;0;0;0;0;010124000000;"},
         {{TYPE, LIBRVK_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME}}, 0, {{LIBRVK_PARAM_DATE_TIME, L"1704067200"}}},
    });
}
