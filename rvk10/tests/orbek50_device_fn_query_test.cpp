// The fiscal storage query of the protocol 5.0 device by data type: the worked answers of the
// emulator's own fiscal storage and registration, then the edge cases each type must get right
// with the answers put in front for them (short answers, refused steps, flag bits, dates sent).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "transports/orbek50_errors.h"

using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

void runCases(const std::vector<P50QueryCase> &cases)
{
    runQueryCases(&Orbek50FiscalPrinter::queryFNData, cases);
}

const int TYPE = LIBRVK_PARAM_FN_DATA_TYPE;
const std::wstring F = L"false";
const std::wstring T = L"true";

std::vector<std::pair<int, std::wstring>> errorOutputs(const std::wstring &time, int network, int ofd, int storage)
{
    return {{LIBRVK_PARAM_DATE_TIME, time},
            {LIBRVK_PARAM_NETWORK_ERROR, std::to_wstring(network)},
            {LIBRVK_PARAM_NETWORK_ERROR_TEXT, networkErrorText_50(network)},
            {LIBRVK_PARAM_OFD_ERROR, std::to_wstring(ofd)},
            {LIBRVK_PARAM_OFD_ERROR_TEXT, ofdErrorText_50(ofd)},
            {LIBRVK_PARAM_FN_ERROR, std::to_wstring(storage)},
            {LIBRVK_PARAM_FN_ERROR_TEXT, fnErrorText_50(storage)}};
}

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}

TEST(Orbek50FnQuery, WorkedAnswersOfTheStorage)
{
    runCases({
        {"state and identity", {}, {{TYPE, LIBRVK_FNDT_FN_INFO}}, 0,
         {{LIBRVK_PARAM_FN_FLAGS, L"0"}, {LIBRVK_PARAM_FN_STATE, L"3"}, {LIBRVK_PARAM_FN_NEED_REPLACEMENT, F},
          {LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, F}, {LIBRVK_PARAM_FN_MEMORY_OVERFLOW, F},
          {LIBRVK_PARAM_FN_OFD_TIMEOUT, F}, {LIBRVK_PARAM_FN_CRITICAL_ERROR, F},
          {LIBRVK_PARAM_SERIAL_NUMBER, L"9999078900012345"}, {LIBRVK_PARAM_FN_VERSION, L"fn-emu-1.2.0    "},
          {LIBRVK_PARAM_FN_TYPE, L"1"}, {LIBRVK_PARAM_FN_EXECUTION, L"FN-EMU-M"},
          {LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, T},
          {LIBRVK_PARAM_FN_KEYS_UPDATER_SERVER_URI, L"http://127.0.0.1:0"}}},
        {"format versions", {}, {{TYPE, LIBRVK_FNDT_FFD_VERSIONS}}, 0,
         {{LIBRVK_PARAM_DEVICE_FFD_VERSION, L"120"}, {LIBRVK_PARAM_FN_FFD_VERSION, L"120"},
          {LIBRVK_PARAM_FFD_VERSION, L"120"}, {LIBRVK_PARAM_DATE_TIME, L"1490054400"},
          {LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, L"105"}, {LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, L"120"},
          {LIBRVK_PARAM_FN_MAX_FFD_VERSION, L"120"}}},
        // 42 documents of 60000 used
        {"free memory", {}, {{TYPE, LIBRVK_FNDT_FREE_MEMORY}}, 0,
         {{LIBRVK_PARAM_DOCUMENTS_COUNT, L"59958"}, {LIBRVK_PARAM_FREE_MEMORY, L"4096"}}},
        {"error detail", {}, {{TYPE, LIBRVK_FNDT_ERROR_DETAIL}}, 0, {{LIBRVK_PARAM_FN_ERROR_DATA, L"0000000000000000"}}},
        // tags the registration lacks (1117, 1036, 1046, 1221, ...) are passed over; 1108 and the
        // flags of format 1.2 come from the registration's parameters
        {"registration", {}, {{TYPE, LIBRVK_FNDT_REG_INFO}}, 0,
         {{1037, L"0000000001012345"}, {1018, L"7701234567"}, {1017, L"7704211201"}, {1048, L"VELMORA KITCHEN"},
          {1009, L"MOSCOW"}, {1187, L"KITCHEN"}, {1060, L"www.nalog.gov.ru"}, {1002, F}, {1110, F}, {1056, F},
          {1001, F}, {1109, F}, {1062, L"1"}, {1209, L"120"}, {1108, F}, {LIBRVK_PARAM_CATERING, F},
          {LIBRVK_PARAM_WHOLESALE, F}, {1207, F}, {1193, F}, {1126, F}, {1221, F},
          {LIBRVK_PARAM_TRADE_MARKED_PRODUCTS, F}, {LIBRVK_PARAM_PAWN_SHOP_ACTIVITY, F},
          {LIBRVK_PARAM_INSURANCE_ACTIVITY, F}, {LIBRVK_PARAM_VENDING, F}}},
        {"one attribute of registration 1 as TLV data", {},
         {{TYPE, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_REGISTRATION_NUMBER, 1}, {LIBRVK_PARAM_TAG_NUMBER, 1048}},
         0,
         {{LIBRVK_PARAM_TAG_VALUE, L"56454C4D4F5241204B49544348454E"}, {LIBRVK_PARAM_TAG_TYPE, L"1"},
          {LIBRVK_PARAM_TAG_NAME, L"Наименование пользователя"}}},
        {"an attribute the registration lacks", {},
         {{TYPE, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_REGISTRATION_NUMBER, 1}, {LIBRVK_PARAM_TAG_NUMBER, 1117}},
         LIBRVK_ERROR_FN_NO_MORE_DATA, {}},
        {"registration number through the cache", {}, {{TYPE, LIBRVK_FNDT_TAG_VALUE}, {LIBRVK_PARAM_TAG_NUMBER, 1037}}, 0,
         {{LIBRVK_PARAM_TAG_VALUE, L"30303030303030303031303132333435"}}},
    });
}

TEST(Orbek50FnQuery, DispatchAndStateEdgeCases)
{
    runCases({
        {"no data type", {}, {}, LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        {"data type 26", {}, {{TYPE, 26}}, LIBRVK_ERROR_NOT_SUPPORTED, {}},
        {"validity days without a date", {}, {{TYPE, LIBRVK_FNDT_VALIDITY_DAYS}}, LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        // flags 89h: replacement, data operator time-out, critical error
        {"flag bits, no key server",
         {"fiscal 3430 * 3030 \\x01\\x00\\x00\\x00\\x89\\x18\\x01\\x01\\x00\\x00ABCDEFGHIJKLMNOP\\x01\\x00\\x00\\x00;",
          "fiscal 3233 5; 4233", "fiscal 3233 6; 3030 0;"},
         {{TYPE, LIBRVK_FNDT_FN_INFO}}, 0,
         {{LIBRVK_PARAM_FN_FLAGS, L"137"}, {LIBRVK_PARAM_FN_STATE, L"1"}, {LIBRVK_PARAM_FN_NEED_REPLACEMENT, T},
          {LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, F}, {LIBRVK_PARAM_FN_MEMORY_OVERFLOW, F},
          {LIBRVK_PARAM_FN_OFD_TIMEOUT, T}, {LIBRVK_PARAM_FN_CRITICAL_ERROR, T},
          {LIBRVK_PARAM_SERIAL_NUMBER, L"ABCDEFGHIJKLMNOP"}, {LIBRVK_PARAM_FN_VERSION, L"fn-emu-1.2.0    "},
          {LIBRVK_PARAM_FN_TYPE, L"1"}, {LIBRVK_PARAM_FN_EXECUTION, L""},
          {LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, F}}},
        {"state cut short", {"fiscal 3430 * 3030 \\x01\\x00\\x00\\x00;"}, {{TYPE, LIBRVK_FNDT_FN_INFO}},
         LIBRVK_ERROR_INTERNAL, {}},
        {"format 1.2 storage taking format 1.1 at most, a fourth field",
         {"fiscal 3334 - 3030 4;4;3;7;", "fiscal 343A * 3030 \\x00\\x07;"}, {{TYPE, LIBRVK_FNDT_FFD_VERSIONS}}, 0,
         {{LIBRVK_PARAM_DEVICE_FFD_VERSION, L"110"}, {LIBRVK_PARAM_FN_FFD_VERSION, L"120"},
          {LIBRVK_PARAM_FFD_VERSION, L"110"}, {LIBRVK_PARAM_DATE_TIME, L"1490054400"},
          {LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, L"105"}, {LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, L"120"},
          {LIBRVK_PARAM_VERSION, L"7"}, {LIBRVK_PARAM_FN_MAX_FFD_VERSION, L"110"}}},
        {"format 1.05 storage: no 3Ah command", {"fiscal 3334 - 3030 2;2;2;", "fiscal 343A * 4233"},
         {{TYPE, LIBRVK_FNDT_FFD_VERSIONS}}, 0,
         {{LIBRVK_PARAM_DEVICE_FFD_VERSION, L"105"}, {LIBRVK_PARAM_FN_FFD_VERSION, L"105"},
          {LIBRVK_PARAM_FFD_VERSION, L"105"}, {LIBRVK_PARAM_DATE_TIME, L"1490054400"},
          {LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, L"105"}, {LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, L"105"},
          {LIBRVK_PARAM_FN_MAX_FFD_VERSION, L"105"}}},
        {"format 1.1 storage refusing 3Ah: its own version", {"fiscal 3334 - 3030 3;3;3;"},
         {{TYPE, LIBRVK_FNDT_FFD_VERSIONS}}, 0,
         {{LIBRVK_PARAM_DEVICE_FFD_VERSION, L"110"}, {LIBRVK_PARAM_FN_FFD_VERSION, L"110"},
          {LIBRVK_PARAM_FFD_VERSION, L"110"}, {LIBRVK_PARAM_DATE_TIME, L"1490054400"},
          {LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, L"105"}, {LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, L"110"},
          {LIBRVK_PARAM_FN_MAX_FFD_VERSION, L"110"}}},
        {"versions of two fields", {"fiscal 3334 - 3030 4;4;"}, {{TYPE, LIBRVK_FNDT_FFD_VERSIONS}},
         LIBRVK_ERROR_INTERNAL, {}},
        {"validity, registrations refused in this storage state",
         {"fiscal 3333 - 3030 29;050331120000;", "control error fiscal 3332 3432"}, {{TYPE, LIBRVK_FNDT_VALIDITY}}, 0,
         {{LIBRVK_PARAM_REGISTRATIONS_REMAIN, L"29"}, {LIBRVK_PARAM_DATE_TIME, L"1930478400"},
          {LIBRVK_PARAM_REGISTRATIONS_COUNT, L"0"}}},
        {"validity, registrations refused otherwise", {"control error fiscal 3332 3438"}, {{TYPE, LIBRVK_FNDT_VALIDITY}},
         LIBRVK_ERROR_FN_NO_MORE_DATA,
         {{LIBRVK_PARAM_REGISTRATIONS_REMAIN, L"29"}, {LIBRVK_PARAM_DATE_TIME, L"1930478400"},
          {LIBRVK_PARAM_REGISTRATIONS_COUNT, L"0"}}},
        // 5 March 2031: only these argument bytes get the 16 days
        {"validity days from a date", {"fiscal 343B \\x1F\\x03\\x05\\x00\\x00; 3030 \\x10\\x00;"},
         {{TYPE, LIBRVK_FNDT_VALIDITY_DAYS}, {LIBRVK_PARAM_DATE_TIME, 1930478400}}, 0,
         {{LIBRVK_PARAM_FN_DAYS_REMAIN, L"16"}}},
        {"free memory cut short", {"fiscal 343D * 3030 \\x01\\x00\\x00\\x00;"}, {{TYPE, LIBRVK_FNDT_FREE_MEMORY}},
         LIBRVK_ERROR_INTERNAL, {}},
        {"errors of four fields", {"fiscal 3035 - 3030 010124123045;2;0;3;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"1704112245", 2, 0, 3)},
        {"a negative document number", {"fiscal 3035 - 3030 010124123045;0;0;0;-5;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"1704112245", 0, 0, 0) + std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_DOCUMENT_NUMBER, L"0"}}},
        {"errors of eight fields", {"fiscal 3035 - 3030 000000000000;0;1;0;12;7;x;3;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"0", 0, 1, 0) + std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_DOCUMENT_NUMBER, L"12"},
                                                                                 {LIBRVK_PARAM_COMMAND_CODE, L"7"},
                                                                                 {LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY, T}}},
        {"errors of three fields", {"fiscal 3035 - 3030 010124123045;0;0;"}, {{TYPE, LIBRVK_FNDT_ERRORS}},
         LIBRVK_ERROR_INTERNAL, {}},
    });
}

TEST(Orbek50FnQuery, RegistrationEdgeCases)
{
    const std::vector<std::string> parameters = {
        // taxation 2; a38 bits 0 (1056), 2 (1001), 6 and 7; a39 bits 0 (1207) and 4 (marked products)
        "fiscal 3443 * 3030 \\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
        "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\xC5\\x11;"};
    runCases({
        {"latest registration of two fields", {"fiscal 3332 - 3030 2;010124123045;"},
         {{TYPE, LIBRVK_FNDT_LAST_REGISTRATION}}, 0,
         {{LIBRVK_PARAM_REGISTRATIONS_COUNT, L"2"}, {LIBRVK_PARAM_DATE_TIME, L"1704112200"}}},
        {"latest registration with its document", {"fiscal 3332 - 3030 1;010124123045;1;"},
         {{TYPE, LIBRVK_FNDT_LAST_REGISTRATION}}, 0,
         {{LIBRVK_PARAM_REGISTRATIONS_COUNT, L"1"}, {LIBRVK_PARAM_DATE_TIME, L"1704112200"},
          {LIBRVK_PARAM_DOCUMENT_NUMBER, L"1"}}},
        {"registration TLV without its number", {}, {{TYPE, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_TAG_NUMBER, 1}},
         LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        // registration 300 goes as the byte 2Ch; tag 9999 is not in the dictionary
        {"an attribute the dictionary lacks", {"fiscal 3444 \\x2C\\x0F\\x27; 3030 \\x0F\\x27\\x01\\x00A;"},
         {{TYPE, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_REGISTRATION_NUMBER, 300}, {LIBRVK_PARAM_TAG_NUMBER, 9999}},
         0, {{LIBRVK_PARAM_TAG_VALUE, L"41"}, {LIBRVK_PARAM_TAG_TYPE, L"2"}, {LIBRVK_PARAM_TAG_NAME, L""}}},
        // text attributes lose their blanks, 1056 and 1001 come from the parameters when their
        // own reads fail; format 1.05: a39 is not read
        {"format 1.05, two attributes refused",
         std::vector<std::string>{"fiscal 3331 - 3030 \\s\\s0000000001012345\\s;\\s7701234567\\s;",
                                  "fiscal 3444 \\x01\\xF1\\x03; 3030 \\xF1\\x03\\x08\\x00\\s\\sMOSCOW;",
                                  "fiscal 3444 \\x01\\x20\\x04; 3438", "fiscal 3444 \\x01\\xE9\\x03; 3438",
                                  "fiscal 3444 \\x01\\xB9\\x04; 3030 \\xB9\\x04\\x01\\x00\\x02;"} +
             parameters,
         {{TYPE, LIBRVK_FNDT_REG_INFO}}, 0,
         {{1037, L"0000000001012345"}, {1018, L" 7701234567 "}, {1017, L"7704211201"}, {1048, L"VELMORA KITCHEN"},
          {1009, L"MOSCOW"}, {1187, L"KITCHEN"}, {1060, L"www.nalog.gov.ru"}, {1002, F}, {1110, F}, {1109, F},
          {1062, L"1"}, {1209, L"105"}, {1056, T}, {1001, T}, {1108, F}}},
        {"format 1.2 from the parameters",
         {"fiscal 3444 \\x01\\xB9\\x04; 3030 \\xB9\\x04\\x01\\x00\\x04;"}, {{TYPE, LIBRVK_FNDT_REG_INFO}}, 0,
         {{1037, L"0000000001012345"}, {1018, L" 7701234567 "}, {1017, L"7704211201"}, {1048, L"VELMORA KITCHEN"},
          {1009, L"MOSCOW"}, {1187, L"KITCHEN"}, {1060, L"www.nalog.gov.ru"}, {1002, F}, {1110, F}, {1109, F},
          {1062, L"1"}, {1209, L"120"}, {1056, T}, {1001, T}, {1108, F}, {LIBRVK_PARAM_CATERING, T},
          {LIBRVK_PARAM_WHOLESALE, T}, {1207, T}, {1193, F}, {1126, F}, {1221, F},
          {LIBRVK_PARAM_TRADE_MARKED_PRODUCTS, T}, {LIBRVK_PARAM_PAWN_SHOP_ACTIVITY, F},
          {LIBRVK_PARAM_INSURANCE_ACTIVITY, F}, {LIBRVK_PARAM_VENDING, F}}},
        {"a storage out of fiscal mode: the numbers only", {"fiscal 3031 - 3030 0;34;0;0;"},
         {{TYPE, LIBRVK_FNDT_REG_INFO}}, 0, {{1037, L"0000000001012345"}, {1018, L" 7701234567 "}}},
    });
}
