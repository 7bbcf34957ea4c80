// The fiscal storage query of the protocol 5.0 device by data type: the worked answers of the
// emulator's own fiscal storage and registration, then the edge cases each type must get right
// with the answers put in front for them (short answers, refused steps, flag bits, dates sent).
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "transports/orbek50_errors.h"

using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Ties the shared case runner to queryFNData, so a test holds nothing but its table. A case lists
// its name, the answers put in front of the emulator's own, the input parameters, the expected
// error and the expected outputs. An empty second column means that the emulator answers from its
// own state.
void runCases(const std::vector<P50QueryCase> &cases)
{
    runQueryCases(&Orbek50FiscalPrinter::queryFNData, cases);
}

const int TYPE = LIBRVK_PARAM_FN_DATA_TYPE;
// Outputs of every type are compared as text, so a flag is expected as one of these two words and
// a number as its decimal digits.
const std::wstring F = L"false";
const std::wstring T = L"true";

// The outputs shared by the LIBRVK_FNDT_ERRORS cases: a time, then a code and its text for the
// network, the data operator and the storage. The texts come from the same lookup functions by
// code, so a case checks that the right code reached the right table, not the wording. Outputs
// that need a longer answer are appended by the case itself.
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

using Bytes = std::vector<int>;

// An answer row whose data is one field of these bytes (escaped as the table writes them).
std::string bytesRow(const std::string &head, const Bytes &bytes)
{
    // The head holds the command, its argument if the row is tied to one, and the result code. In
    // the heads used below, a command written 34xx is the storage command xx: 3440 reads a
    // document in the classic form and 3450 in the extended one. With the bytes 05h and 00h, a
    // head ending in 3030 becomes "... 3030 \x05\x00;".
    std::string row = head + " ";
    char escaped[8];
    for (int byte : bytes) {
        // An escape takes four characters and the terminating zero, which fits the eight. The mask
        // keeps it at two digits even if a negative char was widened to int. Since all bytes are
        // escaped, a 3Bh in the data cannot be mistaken for the semicolon that ends the field.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte & 0xFF);
        row += escaped;
    }
    return row + ";";
}

// A text field of fixed width: a shorter value is filled up with blanks and a longer one would be
// cut. For example, text("7701234567", 12) gives the ten digits and two blanks.
Bytes text(const std::string &value, std::size_t width)
{
    Bytes bytes(value.begin(), value.end());
    bytes.resize(width, ' ');
    return bytes;
}

// Joins two lists and leaves both operands as they were, because the first is taken by value. It
// serves answer bytes, answer rows and expected outputs alike. A braced list cannot be an operand
// by itself, which is why the tables spell out Bytes{...} or the vector type. Inside this template
// T is the element type and hides the constant T above.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}

// The baseline for the edge cases further down: no answers are put in front, so a failure here
// points at the emulator's own data or at the plain path of a query. A change to the emulator's
// registration or storage must be carried over into these expected values.
TEST(Orbek50FnQuery, WorkedAnswersOfTheStorage)
{
    // Values worth knowing when reading the table: 1490054400 is 21 March 2017, 00:00 UTC.
    // Attribute values asked for by tag come back as the hex digits of their raw bytes, so 56 45
    // 4C 4D 4F 52 41 is "VELMORA", and the sixteen characters of 1037 give 32 digits. The same
    // attributes read through LIBRVK_FNDT_REG_INFO come back as plain text.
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

// Rows stay in force for the later cases of the same runCases call, so the order of the table
// matters. The format 1.1 case, for one, puts no row for command 3Ah and relies on the refusal
// left by the format 1.05 case before it. Moving or removing a case can therefore change the
// result of those below it.
TEST(Orbek50FnQuery, DispatchAndStateEdgeCases)
{
    // Flags 89h are 137, bits 0, 3 and 7. Version codes 2, 3 and 4 stand for 105, 110 and 120; in
    // "4;4;3;7;" the third field gives the version in force, 110. Dates in the register's answers
    // are day, month, year and time: 050331120000 is 5 March 2031 12:00, or 1930478400. The
    // storage takes the year first, as bytes 1Fh 03h 05h. A refused registration count passes as 0
    // with code 3432 but ends the query with 3438, and the outputs set before that step remain. A
    // document number of -5 becomes 0.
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
         LIBRVK_ERROR_INCORRECT_DATA, {}},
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
         LIBRVK_ERROR_INCORRECT_DATA, {}},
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
         LIBRVK_ERROR_INCORRECT_DATA, {}},
        {"errors of four fields", {"fiscal 3035 - 3030 010124123045;2;0;3;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"1704112245", 2, 0, 3)},
        {"a negative document number", {"fiscal 3035 - 3030 010124123045;0;0;0;-5;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"1704112245", 0, 0, 0) + std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_DOCUMENT_NUMBER, L"0"}}},
        {"errors of eight fields", {"fiscal 3035 - 3030 000000000000;0;1;0;12;7;x;3;"}, {{TYPE, LIBRVK_FNDT_ERRORS}}, 0,
         errorOutputs(L"0", 0, 1, 0) + std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_DOCUMENT_NUMBER, L"12"},
                                                                                 {LIBRVK_PARAM_COMMAND_CODE, L"7"},
                                                                                 {LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY, T}}},
        {"errors of three fields", {"fiscal 3035 - 3030 010124123045;0;0;"}, {{TYPE, LIBRVK_FNDT_ERRORS}},
         LIBRVK_ERROR_INCORRECT_DATA, {}},
    });
}

// Covers the two sources of the registration data: attributes read one by one with command 44h,
// and the parameter block of command 43h that supplies the flags. The argument of 44h is the
// registration number in one byte and the tag low byte first, so 01h F1h 03h asks registration 1
// for 03F1h, which is 1009. The answer repeats the tag and gives a two-byte length before the
// data.
TEST(Orbek50FnQuery, RegistrationEdgeCases)
{
    // Kept as a list of one row so that it can be appended to the rows of a case. C5h is 80h + 40h
    // + 4h + 1h and 11h is 10h + 1h, which gives the bits named here. The flags of the second byte
    // are expected under format 1.2 only.
    const std::vector<std::string> parameters = {
        // taxation 2; a38 bits 0 (1056), 2 (1001), 6 and 7; a39 bits 0 (1207) and 4 (marked products)
        "fiscal 3443 * 3030 \\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
        "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\xC5\\x11;"};
    // The last two cases lean on the rows of the format 1.05 case: the parameter block, the
    // refused reads of 1056 and 1001, and the number 1018 with its blanks are put there once and
    // still answer later. The format 1.2 case changes just attribute 1209, from 02h to 04h, and
    // that alone brings in the further flags. The time of the latest registration loses its
    // seconds: 12:30:45 is expected as 1704112200, which is 12:30:00.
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

namespace {

// A storage date 2 January 2024 12:30 (1704198600), document 7, fiscal sign 12345.
const Bytes header = {0x18, 0x01, 0x02, 0x0C, 0x1E, 0x07, 0x00, 0x00, 0x00, 0x39, 0x30, 0x00, 0x00};
// What the header bytes above must turn into. The date is year, month, day, hour and minute in one
// byte each (18h is 24), the document number takes four bytes low byte first, and so does the
// sign: 39h 30h is 3039h, or 12345. The sign is expected as ten digits with leading zeros.
const std::vector<std::pair<int, std::wstring>> headerOutputs = {{LIBRVK_PARAM_DATE_TIME, L"1704198600"},
                                                                 {LIBRVK_PARAM_DOCUMENT_NUMBER, L"7"},
                                                                 {LIBRVK_PARAM_FISCAL_SIGN, L"0000012345"}};

// The outputs that open a document read in the classic form. LIBRVK_PARAM_HAS_OFD_TICKET is
// expected here and not in the extended cases, so it also shows which form the device took its
// answer from. The ticket argument has to match the second byte of the answer, which classic()
// sets to 1.
std::vector<std::pair<int, std::wstring>> classicHeader(bool ticket, int type)
{
    return std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_HAS_OFD_TICKET, ticket ? T : F}} + headerOutputs +
           std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_wstring(type)}};
}

// Document 7 of a type: the classic answer (type, the data operator's receipt, the header).
Bytes classic(int type, const Bytes &body)
{
    // Two bytes and the 13 of the header come before the body. An extended answer has three bytes
    // before the same header, with the type in the third, so the two forms cannot be swapped
    // without shifting each field after them.
    return Bytes{type, 0x01} + header + body;
}

}

// The counters put by the first case, "5;10;3;4;", serve the next three as well: 4 documents in
// the shift, 10 as the number of the last document, and 10 again as the place where the search for
// the last receipt begins. The case without a receipt replaces them with a last document of 2.
// Rows for document 7 are put several times, and the newest one answers.
TEST(Orbek50FnQuery, DocumentsAndCounters)
{
    // The data operator's sign is 18 raw bytes, expected as 36 hex digits: seventeen times AB and
    // a closing CD. The ticket case below builds the same bytes between a five-byte date and the
    // four-byte document number, so a sign read one byte off would lose the CD or take in a byte
    // of the number.
    std::wstring ofdSign;
    for (int i = 0; i < 17; ++i)
        ofdSign += L"AB";
    ofdSign += L"CD";
    // a receipt: operation 1, total 100.00 (10000 = 2710h)
    const Bytes receipt = {0x01, 0x10, 0x27, 0x00, 0x00, 0x00};
    // extended receipt: operation 0 (read again from 40h), total 1.00, the archive sign 1..12,
    // cash 0.01, the other ten sums 0, and attribute 1192
    Bytes extended = Bytes{0x01, 0x01, 0x03} + header + Bytes{0x00, 0x64, 0, 0, 0, 0} +
                     Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} + Bytes{0x01, 0, 0, 0, 0} + Bytes(50, 0) +
                     text(" ADD-1192", 16);
    // 35 bytes: the tax number in 12, the registration number in 20, then three single bytes at
    // offsets 32 to 34. Both numbers are expected without their blanks. The re-registration case
    // ends here and takes 1101 from the last byte; the format 1.2 case adds 12 bytes for 1017.
    // There the conditions of use come out as 264h, or 612, which is neither 0138h nor 3801h:
    // bytes 33 and 34 are translated, not copied.
    const Bytes registration = text("7701234567", 12) + text("  0000000001012345", 20) + Bytes{0x01, 0x38, 0x01};
    // The search for the last receipt goes down from 10: types 5 and 21 are no receipts, an empty
    // answer is passed over, and type 31 (1Fh) at 7 ends it with 10000, or 100.00. Running out of
    // documents is no error and gives zeros. The totals begin with a four-byte count and a
    // six-byte sum, where 01E240h is 123456, or 1234.56. The 66 zero bytes are eleven more sums of
    // six bytes, five for payments and six for taxes, and the corrections follow in the form of
    // the first pair.
    runCases({
        {"shift counters", {"fiscal 3131 - 3030 5;10;3;4;"}, {{TYPE, LIBRVK_FNDT_SHIFT}}, 0,
         {{LIBRVK_PARAM_SHIFT_NUMBER, L"5"}, {LIBRVK_PARAM_RECEIPT_NUMBER, L"3"}}},
        {"documents in the shift", {}, {{TYPE, LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT}}, 0,
         {{LIBRVK_PARAM_DOCUMENTS_COUNT, L"4"}}},
        {"last document", {"fiscal 3132 - 3030 010124123045;0;0;0;0;0;12345;"}, {{TYPE, LIBRVK_FNDT_LAST_DOCUMENT}},
         0,
         {{LIBRVK_PARAM_DOCUMENT_NUMBER, L"10"}, {LIBRVK_PARAM_DATE_TIME, L"1704112245"},
          {LIBRVK_PARAM_FISCAL_SIGN, L"12345"}}},
        // 10 a shift closing, 9 an empty answer, 8 an unsent-documents report, 7 a correction of a buy
        {"the last receipt searched backwards",
         {bytesRow("fiscal 3440 \\x0A\\x00\\x00\\x00; 3030", classic(5, {0x05, 0x00})),
          "fiscal 3440 \\x09\\x00\\x00\\x00; 3030 ;",
          bytesRow("fiscal 3440 \\x08\\x00\\x00\\x00; 3030", classic(21, Bytes(7, 0))),
          bytesRow("fiscal 3440 \\x07\\x00\\x00\\x00; 3030", Bytes{0x1F, 0x00} + header + Bytes{0x03, 0x10, 0x27, 0, 0, 0})},
         {{TYPE, LIBRVK_FNDT_LAST_RECEIPT}}, 0,
         headerOutputs + std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_RECEIPT_TYPE, L"9"},
                                                                   {LIBRVK_PARAM_RECEIPT_SUM, L"100"}}},
        // 2 a shift opening, 1 the emulator's registration report
        {"no receipt in the storage",
         {"fiscal 3131 - 3030 5;2;3;4;", bytesRow("fiscal 3440 \\x02\\x00\\x00\\x00; 3030", classic(2, {0x05, 0x00}))},
         {{TYPE, LIBRVK_FNDT_LAST_RECEIPT}}, 0,
         {{LIBRVK_PARAM_DOCUMENT_NUMBER, L"0"}, {LIBRVK_PARAM_FISCAL_SIGN, L"0000000000"},
          {LIBRVK_PARAM_RECEIPT_TYPE, L"0"}, {LIBRVK_PARAM_RECEIPT_SUM, L"0"}}},
        {"three counters only", {"fiscal 3131 - 3030 5;10;3;"}, {{TYPE, LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT}},
         LIBRVK_ERROR_NOT_SUPPORTED, {}},
        {"a receipt read in the extended form, its operation from the classic one",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", extended),
          bytesRow("fiscal 3440 \\x07\\x00\\x00\\x00; 3030", classic(3, Bytes{0x02, 0, 0, 0, 0, 0}))},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         headerOutputs +
             std::vector<std::pair<int, std::wstring>>{
                 {LIBRVK_PARAM_FN_DOCUMENT_TYPE, L"3"}, {1054, L"2"}, {LIBRVK_PARAM_RECEIPT_TYPE, L"2"}, {1020, L"1"},
                 {LIBRVK_PARAM_HAS_ADDITIONAL_DATA, T}, {LIBRVK_PARAM_FISCAL_SIGN_ARCHIVE, L"0102030405060708090A0B0C"},
                 {1031, L"0.01"}, {1081, L"0"}, {1215, L"0"}, {1216, L"0"}, {1217, L"0"}, {1102, L"0"}, {1103, L"0"},
                 {1104, L"0"}, {1105, L"0"}, {1106, L"0"}, {1107, L"0"}, {1192, L" ADD-1192       "}}},
        // format 1.2: byte 33 = 38h, byte 34 = 01h give the conditions of use 264h
        {"a registration report under format 1.2",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", Bytes{0x02, 0x00, 0x01} + header + registration + text("7704211201", 12))},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         headerOutputs + std::vector<std::pair<int, std::wstring>>{
                             {LIBRVK_PARAM_FN_DOCUMENT_TYPE, L"1"}, {1018, L"7701234567"}, {1037, L"0000000001012345"},
                             {1062, L"1"}, {1056, F}, {1002, F}, {1001, F}, {LIBRVK_PARAM_HAS_ADDITIONAL_DATA, T},
                             {1290, L"612"}, {1017, L"7704211201"}}},
        {"a re-registration report of 35 bytes",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", Bytes{0x01, 0x00, 0x0B} + header + registration)},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         headerOutputs + std::vector<std::pair<int, std::wstring>>{
                             {LIBRVK_PARAM_FN_DOCUMENT_TYPE, L"11"}, {1018, L"7701234567"}, {1037, L"0000000001012345"},
                             {1062, L"1"}, {1056, F}, {1002, F}, {1001, F}, {LIBRVK_PARAM_HAS_ADDITIONAL_DATA, F},
                             {1101, T}}},
        // an unknown marker: the rest is a classic answer
        {"a shift opening behind an unknown marker",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", Bytes{0x07} + classic(2, {0x2A, 0x01}))},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         classicHeader(true, 2) + std::vector<std::pair<int, std::wstring>>{{1038, L"298"},
                                                                             {LIBRVK_PARAM_SHIFT_NUMBER, L"298"}}},
        {"an unsent-documents report",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", Bytes{0x01, 0x00, 0x15} + header + Bytes{3, 0, 0, 0, 0x18, 0x01, 0x02})},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         headerOutputs + std::vector<std::pair<int, std::wstring>>{
                             {LIBRVK_PARAM_FN_DOCUMENT_TYPE, L"21"}, {1097, L"3"}, {1098, L"1704153600"}}},
        {"a document without its number", {}, {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}}, LIBRVK_ERROR_NO_REQUIRED_PARAM,
         {}},
        {"the data operator's receipt",
         {bytesRow("fiscal 3441 \\x07\\x00\\x00\\x00; 3030",
                   Bytes{0x18, 0x01, 0x02, 0x0C, 0x1E} + Bytes(17, 0xAB) + Bytes{0xCD, 0x07, 0x00, 0x00, 0x00})},
         {{TYPE, LIBRVK_FNDT_TICKET_BY_DOC_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0,
         {{LIBRVK_PARAM_DATE_TIME, L"1704198600"}, {LIBRVK_PARAM_OFD_FISCAL_SIGN, ofdSign},
          {LIBRVK_PARAM_DOCUMENT_NUMBER, L"7"}}},
        {"a receipt without its document number", {}, {{TYPE, LIBRVK_FNDT_TICKET_BY_DOC_NUMBER}},
         LIBRVK_ERROR_NO_REQUIRED_PARAM, {}},
        {"totals of a correction", {},
         {{TYPE, LIBRVK_FNDT_TOTALS}, {LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL_CORRECTION},
          {LIBRVK_PARAM_FN_COUNTERS_TYPE, LIBRVK_FNCT_SHIFT}},
         LIBRVK_ERROR_INVALID_RECEIPT_TYPE, {}},
        // buys over the storage's life: 5 receipts, 1234.56 (01E240h), 2 corrections of 1.00
        {"totals of buys over the storage's life",
         {bytesRow("fiscal 3438 \\x01\\x03; 3030", Bytes{5, 0, 0, 0, 0x40, 0xE2, 0x01, 0, 0, 0} + Bytes(66, 0) +
                                                        Bytes{2, 0, 0, 0, 0x64, 0, 0, 0, 0, 0})},
         {{TYPE, LIBRVK_FNDT_TOTALS}, {LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_BUY},
          {LIBRVK_PARAM_FN_COUNTERS_TYPE, LIBRVK_FNCT_NON_NULLABLE}},
         0,
         {{LIBRVK_PARAM_RECEIPTS_COUNT, L"5"}, {LIBRVK_PARAM_RECEIPTS_SUM, L"1234.56"},
          {LIBRVK_PARAM_PAYMENTS_SUM_CASH, L"0"}, {LIBRVK_PARAM_PAYMENTS_SUM_ELECTRONICALLY, L"0"},
          {LIBRVK_PARAM_PAYMENTS_SUM_PREPAID, L"0"}, {LIBRVK_PARAM_PAYMENTS_SUM_CREDIT, L"0"},
          {LIBRVK_PARAM_PAYMENTS_SUM_OTHER, L"0"}, {LIBRVK_PARAM_TAXES_SUM_VAT20, L"0"},
          {LIBRVK_PARAM_TAXES_SUM_VAT10, L"0"}, {LIBRVK_PARAM_TAXES_SUM_VAT0, L"0"}, {LIBRVK_PARAM_TAXES_SUM_NO, L"0"},
          {LIBRVK_PARAM_TAXES_SUM_VAT120, L"0"}, {LIBRVK_PARAM_TAXES_SUM_VAT110, L"0"},
          {LIBRVK_PARAM_CORRECTIONS_COUNT, L"2"}, {LIBRVK_PARAM_CORRECTIONS_SUM, L"1"}}},
    });
}

// A storage without the extended read: the first read tries 50h and falls back on 40h, the
// later ones send 40h only (the extended answer put in front afterwards is not asked for).
TEST(Orbek50FnQuery, ClassicDocumentReadIsRemembered)
{
    // A shift opening whose body is the shift number in two bytes, low byte first: 5.
    const Bytes opening = classic(2, {0x05, 0x00});
    // Both reads expect the same outputs. The ticket flag among them belongs to the classic form,
    // so a second read answered in the extended form would not match.
    const auto outputs = classicHeader(true, 2) +
                         std::vector<std::pair<int, std::wstring>>{{1038, L"5"}, {LIBRVK_PARAM_SHIFT_NUMBER, L"5"}};
    // The two cases must stay in one call and in this order, because the second depends on what
    // the device learned from the first. Its extended answer carries shift 9 on purpose: if the
    // device asked with 50h again, 9 would come back in place of 5. No new row is needed for 40h,
    // since the one put by the first case still answers.
    runCases({
        {"first read", {"control storage extended off", bytesRow("fiscal 3440 \\x07\\x00\\x00\\x00; 3030", opening)},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0, outputs},
        {"second read",
         {bytesRow("fiscal 3450 \\x07\\x00\\x00\\x00; 3030", Bytes{0x01, 0x00} + Bytes{2} + header + Bytes{0x09, 0x00})},
         {{TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER}, {LIBRVK_PARAM_DOCUMENT_NUMBER, 7}}, 0, outputs},
    });
}

// These queries join several commands, and a refused second step may leave its output out without
// failing the query. With 3038 refused, the exchange status still returns 0 and just lacks
// LIBRVK_PARAM_LAST_SUCCESSFUL_OKP; marking mode does the same when 5531 is refused.
TEST(Orbek50FnQuery, ExchangeAndMarking)
{
    // The 13 bytes of the exchange state are two single bytes, a two-byte count, a four-byte
    // document number and a five-byte date, and a date of zeros is expected as 0. The same 3038
    // answer is read in two ways: the exchange status keeps the seconds of its second field, while
    // the key update times drop them, so 12:30:59 becomes 1704112200. Document number 4294967295
    // must survive as unsigned. Two check times fill the sending and the full time, four fill all
    // the outputs in order. A receipt size of three bytes is refused as a format error.
    runCases({
        {"nothing to send, the last exchange refused",
         {bytesRow("fiscal 3420 * 3030", Bytes(13, 0)), "control error fiscal 3038 4233"},
         {{TYPE, LIBRVK_FNDT_OFD_EXCHANGE_STATUS}}, 0,
         {{LIBRVK_PARAM_OFD_EXCHANGE_STATUS, L"0"}, {LIBRVK_PARAM_OFD_MESSAGE_READ, F},
          {LIBRVK_PARAM_DOCUMENTS_COUNT, L"0"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, L"0"}, {LIBRVK_PARAM_DATE_TIME, L"0"}}},
        {"documents waiting",
         {bytesRow("fiscal 3420 * 3030", Bytes{0x01, 0x01, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x18, 0x01, 0x02, 0x0C, 0x1E}),
          "fiscal 3038 - 3030 010124000000;010124123045;"},
         {{TYPE, LIBRVK_FNDT_OFD_EXCHANGE_STATUS}}, 0,
         {{LIBRVK_PARAM_OFD_EXCHANGE_STATUS, L"1"}, {LIBRVK_PARAM_OFD_MESSAGE_READ, T},
          {LIBRVK_PARAM_DOCUMENTS_COUNT, L"2"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, L"7"},
          {LIBRVK_PARAM_DATE_TIME, L"1704198600"}, {LIBRVK_PARAM_LAST_SUCCESSFUL_OKP, L"1704112245"}}},
        {"key updates: seconds dropped", {"fiscal 3038 - 3030 010124123059;020124000000;"},
         {{TYPE, LIBRVK_FNDT_FNM_KEYS_UPDATE_DATE_TIME}}, 0,
         {{LIBRVK_PARAM_LAST_ATTEMPTION_FNM_UPDATE_KEYS_DATE_TIME, L"1704112200"},
          {LIBRVK_PARAM_LAST_SUCCESS_FNM_UPDATE_KEYS_DATE_TIME, L"1704153600"}}},
        {"marking service errors, an unsigned document number", {"fiscal 3037 - 3030 010124123045;1;2;0;4294967295;"},
         {{TYPE, LIBRVK_FNDT_ISM_ERRORS}}, 0,
         std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_DATE_TIME, L"1704112245"},
                                                   {LIBRVK_PARAM_NETWORK_ERROR, L"1"},
                                                   {LIBRVK_PARAM_NETWORK_ERROR_TEXT, networkErrorText_50(1)},
                                                   {LIBRVK_PARAM_ISM_ERROR, L"2"},
                                                   {LIBRVK_PARAM_ISM_ERROR_TEXT, ofdErrorText_50(2)},
                                                   {LIBRVK_PARAM_FN_ERROR, L"0"},
                                                   {LIBRVK_PARAM_FN_ERROR_TEXT, fnErrorText_50(0)},
                                                   {LIBRVK_PARAM_DOCUMENT_NUMBER, L"4294967295"}}},
        {"marking service exchange", {"fiscal 3036 - 3030 3;010124123045;17;"}, {{TYPE, LIBRVK_FNDT_ISM_EXCHANGE_STATUS}},
         0,
         {{LIBRVK_PARAM_DOCUMENTS_COUNT, L"3"}, {LIBRVK_PARAM_DATE_TIME, L"1704112245"},
          {LIBRVK_PARAM_DOCUMENT_NUMBER, L"17"}}},
        {"marking mode, the check in the register refused", {"fiscal 5530 - 3030 1;2;3;2;512;6;", "fiscal 5531 - 4233"},
         {{TYPE, LIBRVK_FNDT_MARKING_MODE_STATUS}}, 0,
         {{LIBRVK_PARAM_MARKING_MODE_CHECKING_STATUS, L"1"}, {LIBRVK_PARAM_MARK_CHECKING_COUNT, L"2"},
          {LIBRVK_PARAM_MARK_SOLD_COUNT, L"3"}, {LIBRVK_PARAM_NOTICE_IS_BEGIN, F},
          {LIBRVK_PARAM_NOTICE_FREE_MEMORY, L"512"}, {LIBRVK_PARAM_NOTICE_COUNT, L"6"}}},
        {"check times of four fields", {"fiscal 5532 - 3030 1;2;3;4;"}, {{TYPE, LIBRVK_FNDT_CHECK_MARK_TIME}}, 0,
         {{LIBRVK_PARAM_FN_CHECK_MARK_TIME, L"1"}, {LIBRVK_PARAM_SENDING_MARK_TIME, L"2"},
          {LIBRVK_PARAM_MARKING_SERVER_EXCHANGE_TIME, L"3"}, {LIBRVK_PARAM_FULL_SENDING_MARK_TIME, L"4"}}},
        {"check times of two fields", {"fiscal 5532 - 3030 5;6;"}, {{TYPE, LIBRVK_FNDT_CHECK_MARK_TIME}}, 0,
         {{LIBRVK_PARAM_SENDING_MARK_TIME, L"5"}, {LIBRVK_PARAM_FULL_SENDING_MARK_TIME, L"6"}}},
        {"receipt size of four bytes", {bytesRow("fiscal 34A7 * 3030", {0x00, 0x10, 0x00, 0x00})},
         {{TYPE, LIBRVK_FNDT_RECEIPT_SIZE}}, 0, {{LIBRVK_PARAM_RECEIPT_SIZE, L"6144"}}},
        {"receipt size of three bytes", {bytesRow("fiscal 34A7 * 3030", {0x00, 0x10, 0x00})},
         {{TYPE, LIBRVK_FNDT_RECEIPT_SIZE}}, LIBRVK_ERROR_FN_INVALID_FORMAT, {}},
        {"notices", {"fiscal 5533 - 3030 4;99;"}, {{TYPE, LIBRVK_FNDT_NOTIFICATION_STATUS}}, 0,
         {{LIBRVK_PARAM_DOCUMENTS_COUNT, L"4"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, L"99"}}},
    });
}
