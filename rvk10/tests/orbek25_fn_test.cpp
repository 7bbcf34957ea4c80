// The fiscal storage of the protocol 2.x device: its data by type, tags read in blocks, the
// format versions, and one kept document by its number; against a scripted register and
// against the emulator's 2.x mode.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "p2x_query_case.h"
#include "utils/exception.h"
#include "utils/number_utils.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::out;
using P2x::outputsOf;
using P2x::Outputs;
using P2x::Params;

namespace {

// The header of a kept document: type, ticket 1, 18.12.2026 10:30, number 42, fiscal sign
// 1234567; then `body`.
std::string document(const char *type, const char *body)
{
    // The leading 55 00 is the answer code and a zero error. Everything after it is plain binary
    // with the low byte first: 1A 0C 12 0A 1E is year 26, month 12, day 18, 10:30, then 2A 00 00
    // 00 is 42 and 87 D6 12 00 is 12D687h, or 1234567. The header without the 55 00 takes 15
    // bytes, which the lengths of the registration cases build on.
    return std::string("55 00 ") + type + " 01 1A 0C 12 0A 1E 2A 00 00 00 87 D6 12 00 " + body;
}

// What a query must output for the header built by document(), in the order of its bytes. Cases
// append the outputs of their own body to it.
std::wstring header(int type)
{
    // The fiscal sign is expected as text padded with zeros to ten digits, so 1234567 becomes
    // 0001234567.
    return out(LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_wstring(type)) + out(LIBRVK_PARAM_HAS_OFD_TICKET, L"true") +
           out(LIBRVK_PARAM_DATE_TIME, L"2026.12.18 10:30:00") + out(LIBRVK_PARAM_DOCUMENT_NUMBER, L"42") +
           out(LIBRVK_PARAM_FISCAL_SIGN, L"0001234567");
}

// Taxpayer number and registration number of a registration report, taxation 1.
const char *const REGISTRATION_BASE = "37 37 30 30 30 30 30 30 30 30 20 20 "
                                      "30 30 30 31 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 01 05";

// Expected outputs for REGISTRATION_BASE: the texts lose their padding spaces, so the 12-byte
// field gives 7700000000 and the 20-byte field 0001.
std::wstring registrationBase()
{
    // The last base byte, 05, is a set of bits read in the order 1056, 1002, 1001, 1109, 1110,
    // 1108. Bits 0 and 2 are set, so 1056 and 1001 are true and the other four false.
    return out(1018, L"7700000000") + out(1037, L"0001") + out(1062, L"1") + out(1056, L"true") + out(1002, L"false") +
           out(1001, L"true") + out(1109, L"false") + out(1110, L"false") + out(1108, L"false");
}

// Binds the shared case runner to queryFNData, so that both tables below go through the same entry
// point of the device.
void run(const P2x::QueryCase &c)
{
    P2x::runQueryCase(c, &P2x::Device::queryFNData);
}

const int T = LIBRVK_PARAM_FN_DATA_TYPE;

// Register answers are packed decimal, while answers to A4 commands are binary. The same date,
// 2027.12.31, therefore arrives as 31 12 27 from register 26 (1Ah) and as 1B 0C 1F from A4 32. The
// second command is expected only where the register answer stops after the registration count. In
// the last receipt, the seven bytes 00 00 00 00 01 00 00 are 10000 hundredths, so the sum is 100.
TEST(Orbek25Fn, DataByType)
{
    // A case gives the inputs, the scripted answers per command, the commands expected, the
    // outputs and the error. Tag 1209 is 04B9h, so it is asked as E9 B9 04 and block 00. The
    // answer holds the block count 01, the tag again, the length 01 00 and the value 02, which is
    // reported as 105. For tag 1021 the count is 03: block 0 brings the length 4 and "A", blocks 1
    // and 2 bring "B" and "CD" without a new tag header, and the value is the joined "ABCD".
    const P2x::QueryCase cases[] = {
        {"format version tag as an integer", {{T, LIBRVK_FNDT_TAG_VALUE}, {LIBRVK_PARAM_TAG_NUMBER, 1209}},
         {{"E9 B9 04 00", {"55 00 01 B9 04 01 00 02"}}}, {hex("E9 B9 04 00")}, out(LIBRVK_PARAM_TAG_VALUE, L"105")},
        {"a tag of three blocks", {{T, LIBRVK_FNDT_TAG_VALUE}, {LIBRVK_PARAM_TAG_NUMBER, 1021}},
         {{"E9 FD 03 00", {"55 00 03 FD 03 04 00 41"}}, {"E9 FD 03 01", {"55 00 03 42"}}, {"E9 FD 03 02", {"55 00 03 43 44"}}},
         {hex("E9 FD 03 00"), hex("E9 FD 03 01"), hex("E9 FD 03 02")}, out(LIBRVK_PARAM_TAG_VALUE, L"ABCD")},
        {"tax service address, empty without a setting", {{T, LIBRVK_FNDT_TAG_VALUE}, {LIBRVK_PARAM_TAG_NUMBER, 1060}},
         {{"E9 24 04 00", {"55 00 01"}}}, {hex("E9 24 04 00")}, out(LIBRVK_PARAM_TAG_VALUE, L"")},
        {"a tag without its number", {{T, LIBRVK_FNDT_TAG_VALUE}}, {}, {}, L"", LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"validity asked of the storage", {{T, LIBRVK_FNDT_VALIDITY}},
         {{"91 1A 00 00", {"55 00 01 00"}}, {"A4 32", {"55 00 1B 0C 1F 05 01"}}}, {hex("91 1A 00 00"), hex("A4 32")},
         out(LIBRVK_PARAM_REGISTRATIONS_COUNT, L"1") + out(LIBRVK_PARAM_DATE_TIME, L"2027.12.31 00:00:00") +
             out(LIBRVK_PARAM_REGISTRATIONS_REMAIN, L"5")},
        {"validity from the register alone", {{T, LIBRVK_FNDT_VALIDITY}}, {{"91 1A 00 00", {"55 00 01 29 31 12 27 00"}}},
         {hex("91 1A 00 00")},
         out(LIBRVK_PARAM_REGISTRATIONS_COUNT, L"1") + out(LIBRVK_PARAM_REGISTRATIONS_REMAIN, L"29") +
             out(LIBRVK_PARAM_DATE_TIME, L"2027.12.31 00:00:00")},
        {"format versions of six bytes", {{T, LIBRVK_FNDT_FFD_VERSIONS}}, {{"91 36 00 00", {"55 00 02 02 00 01 01 26"}}},
         {hex("91 36 00 00")},
         out(LIBRVK_PARAM_DEVICE_FFD_VERSION, L"105") + out(LIBRVK_PARAM_FN_FFD_VERSION, L"105") +
             out(LIBRVK_PARAM_FFD_VERSION, L"110") + out(LIBRVK_PARAM_DATE_TIME, L"2026.01.01 00:00:00") +
             out(LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, L"0") + out(LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, L"0") +
             out(LIBRVK_PARAM_FN_MAX_FFD_VERSION, L"105")},
        {"registration in the imputed-income mode", {{T, LIBRVK_FNDT_REG_INFO}},
         {{"91 3B 00 00", {"55 00 01"}}, {"91 1B 00 00", {"55 00 12 34 56 78 90 12"}}}, {hex("91 3B 00 00"), hex("91 1B 00 00")},
         out(1018, L"123456789012")},
        {"last receipt of type code 3", {{T, LIBRVK_FNDT_LAST_RECEIPT}},
         {{"91 33 00 00", {"55 00 00 00 00 00 07 03 00 00 00 00 01 00 00 18 12 26 10 30 00 12 34 56 78"}}}, {hex("91 33 00 00")},
         out(LIBRVK_PARAM_DOCUMENT_NUMBER, L"7") + out(LIBRVK_PARAM_RECEIPT_TYPE, L"0") + out(LIBRVK_PARAM_RECEIPT_SUM, L"100") +
             out(LIBRVK_PARAM_DATE_TIME, L"2026.12.18 10:30:00") + out(LIBRVK_PARAM_FISCAL_SIGN, L"0012345678")},
        {"errors with their texts", {{T, LIBRVK_FNDT_ERRORS}}, {{"91 2B 00 00", {"55 00 00 00 00 00 00 00 00 05 A4"}}},
         {hex("91 2B 00 00")},
         out(LIBRVK_PARAM_NETWORK_ERROR, L"0") + out(LIBRVK_PARAM_NETWORK_ERROR_TEXT, L"Ошибок нет") +
             out(LIBRVK_PARAM_OFD_ERROR, L"0") + out(LIBRVK_PARAM_OFD_ERROR_TEXT, L"Ошибок нет") + out(LIBRVK_PARAM_FN_ERROR, L"0") +
             out(LIBRVK_PARAM_FN_ERROR_TEXT, L"Ошибок нет") + out(LIBRVK_PARAM_DOCUMENT_NUMBER, L"5") +
             out(LIBRVK_PARAM_COMMAND_CODE, L"164")},
        {"an undescribed registration tag",
         {{T, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_REGISTRATION_NUMBER, 1}, {LIBRVK_PARAM_TAG_NUMBER, 12345}},
         {{"A4 44 00 01 39 30", {"55 00 01 39 30 01 00 41"}}}, {hex("A4 44 00 01 39 30")},
         out(LIBRVK_PARAM_TAG_VALUE, L"A") + out(LIBRVK_PARAM_TAG_TYPE, std::to_wstring(LIBRVK_TAG_TYPE_ARRAY)) +
             out(LIBRVK_PARAM_TAG_NAME, L"") + out(LIBRVK_PARAM_TAG_IS_COMPLEX, L"false") + out(LIBRVK_PARAM_TAG_IS_REPEATABLE, L"false")},
        {"a registration tag without its registration", {{T, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_TAG_NUMBER, 1}}, {}, {}, L"",
         LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"an answer without a whole attribute",
         {{T, LIBRVK_FNDT_REGISTRATION_TLV}, {LIBRVK_PARAM_REGISTRATION_NUMBER, 1}, {LIBRVK_PARAM_TAG_NUMBER, 1}},
         {{"A4 44 00 01 01 00", {"55 00 01 01 00"}}}, {hex("A4 44 00 01 01 00")}, L"", LIBRVK_ERROR_INCORRECT_DATA},
        {"error detail in two blocks", {{T, LIBRVK_FNDT_ERROR_DETAIL}},
         {{"A4 35 00", {"55 00 02 01 02"}}, {"A4 35 01", {"55 00 02 03"}}}, {hex("A4 35 00"), hex("A4 35 01")},
         out(LIBRVK_PARAM_FN_ERROR_DATA, L"01 02 03")},
        {"type 16", {{T, 16}}, {}, {}, L"", LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const P2x::QueryCase &c : cases)
        run(c);
}

// The request carries the document number as four bytes, low byte first, so 42 is asked as A4 40
// 2A 00 00 00. The type byte of the answer decides how the body after the common header is read.
TEST(Orbek25Fn, DocumentByNumber)
{
    const int D = LIBRVK_PARAM_DOCUMENT_NUMBER;
    // 15 header bytes, 34 base bytes and one more make 50. For type 01 that last byte is a second
    // set of flags: 08 has bit 3 set, so 1221 is true while 1207, 1193 and 1126 are false.
    const std::string registration50 = document("01", (std::string(REGISTRATION_BASE) + " 08").c_str());
    // Also 50 bytes, but in type 0B the last byte belongs to tag 1101 and there is no additional
    // data. The length alone therefore can't tell the two layouts apart; the type has to be looked
    // at first.
    const std::string reregistration50 = document("0B", (std::string(REGISTRATION_BASE) + " 03").c_str());
    // The shift number 07 00 is expected twice, as tag 1038 and as the shift number parameter.
    const std::string doc1 = document("02", "07 00");
    // Settlement sign 05, then a five-byte sum: 10 27 00 00 00 is 2710h, or 10000 hundredths,
    // reported as 100. The case expects no receipt type for this sign.
    const std::string doc2 = document("03", "05 10 27 00 00 00");
    // Type 1Fh is 31. Sign 03 gives receipt type 9 here, since the document is a correction, and
    // the sum 01 is 0.01.
    const std::string doc3 = document("1F", "03 01 00 00 00 00");
    // Seven zero bytes: the count of unsent documents is 0 and the empty date must come out as the
    // start of 1970, not as an error.
    const std::string doc4 = document("15", "00 00 00 00 00 00 00");
    const std::string doc5 = document("07", "");
    // Two bytes where the base alone needs 34. The query must fail with incorrect data instead of
    // reading past the end.
    const std::string doc6 = document("01", "20 20");
    // The documents are named strings, so the pointers that c_str() puts in this table stay valid
    // until the loop has run.
    const P2x::QueryCase cases[] = {
        {"registration of 50 bytes has additional data", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {registration50.c_str()}}},
         {hex("A4 40 2A 00 00 00")},
         header(1) + registrationBase() + out(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, L"true") + out(1207, L"false") +
             out(1193, L"false") + out(1126, L"false") + out(1221, L"true") + out(1017, L"")},
        {"re-registration of 50 bytes has none", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {reregistration50.c_str()}}}, {},
         header(11) + registrationBase() + out(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, L"false") + out(1101, L"true")},
        {"shift opening", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {doc1.c_str()}}}, {},
         header(2) + out(1038, L"7") + out(LIBRVK_PARAM_SHIFT_NUMBER, L"7")},
        {"a receipt of settlement sign 5", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {doc2.c_str()}}},
         {}, header(3) + out(1054, L"5") + out(1020, L"100")},
        {"a buy correction", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {doc3.c_str()}}}, {},
         header(31) + out(1054, L"3") + out(LIBRVK_PARAM_RECEIPT_TYPE, L"9") + out(1020, L"0.01")},
        {"settlements with nothing unsent", {{T, 13}, {D, 42}},
         {{"A4 40 2A 00 00 00", {doc4.c_str()}}}, {},
         header(21) + out(1097, L"0") + out(1098, L"1970.01.01 00:00:00")},
        {"an operator's confirmation has the header only", {{T, 13}, {D, 42}},
         {{"A4 40 2A 00 00 00", {doc5.c_str()}}}, {}, header(7)},
        {"a registration cut short", {{T, 13}, {D, 42}}, {{"A4 40 2A 00 00 00", {doc6.c_str()}}}, {hex("A4 40 2A 00 00 00")}, L"",
         LIBRVK_ERROR_INCORRECT_DATA},
        {"without its number", {{T, 13}}, {}, {}, L"", LIBRVK_ERROR_NO_REQUIRED_PARAM},
    };
    for (const P2x::QueryCase &c : cases)
        run(c);
    // A fiscal sign with its top bit set needs a check of its own: FF FF FF FF must be read as
    // unsigned, giving 4294967295 and not -1. The date bytes of this document are all zero, and
    // the query still has to succeed.
    DeviceBench bench;
    bench.on("A4 40 01 00 00 00", {"55 00 07 00 00 00 00 00 00 01 00 00 00 FF FF FF FF"});
    Params params;
    params.integer(T, 13).integer(D, 1);
    Outputs output;
    bench.device->queryFNData(params.list, output, {});
    EXPECT_EQ(L"4294967295", output.getLast(LIBRVK_PARAM_FISCAL_SIGN)->asString());
}

// Covers both ways to the format versions: the direct read by getFfdVersions and the values that
// updateFfdVersions keeps for ffdVersion() and altTaxNumbering().
TEST(Orbek25Fn, FormatVersionsOfARegisterWithoutThemAndTheCache)
{
    DeviceBench bench;
    // 91 36 reads register 54. Error 6C stands for a register that doesn't have it, and the device
    // then falls back to version 100 for all three values.
    bench.on("91 36 00 00", {"55 6C"});
    int device = 0, fn = 0, inUse = 0;
    // Starts at 5 so that the zero checked below proves the call wrote to it.
    std::int64_t date = 5;
    // The last two results are optional and may be null.
    bench.device->getFfdVersions(&device, &fn, &inUse, &date, nullptr, nullptr);
    EXPECT_EQ(std::vector<int>({100, 100, 100}), std::vector<int>({device, fn, inUse}));
    EXPECT_EQ(0, date);
    bench.on("91 3B 00 00", {"55 00 04"});
    bench.device->updateFfdVersions(true);
    EXPECT_EQ(100, bench.device->ffdVersion());
    EXPECT_TRUE(bench.device->altTaxNumbering()) << "register 59 bit 2";
    DeviceBench plain;
    // The short form of the answer has three version bytes and no date; updating from it must work
    // as well.
    plain.on("91 36 00 00", {"55 00 01 01 01"});
    // With bit 2 clear the alternative numbering must be off, which rules out a flag that is
    // simply always set.
    plain.on("91 3B 00 00", {"55 00 00"});
    plain.device->updateFfdVersions(true);
    EXPECT_FALSE(plain.device->altTaxNumbering());
}

// Unlike the scripted tables, this one lets the emulator create the document, so the writing and
// the reading side have to agree on its number and type.
TEST(Orbek25FnOnEmulator, TheShiftOpeningIsReadBackByItsNumber)
{
    P2x::OnEmulator<> on;
    Outputs ignored;
    on.device->openShift(Rvk10::Utils::Properties(), ignored, {});
    // Register 52 holds the number of the last document in its first five bytes as packed decimal.
    // It is read after openShift, so it names the shift opening.
    const Rvk10::Utils::CmdBuf last = on.device->getRegister(52, 0, 0);
    const auto number = static_cast<std::uint32_t>(Rvk10::Utils::NumberUtils::bcd_bytes_to_int(last.constData(), 5));
    Params params;
    params.integer(T, LIBRVK_FNDT_DOCUMENT_BY_NUMBER).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, number);
    Outputs output;
    on.device->queryFNData(params.list, output, {});
    EXPECT_EQ(static_cast<std::uint32_t>(LIBRVK_FN_DOC_OPEN_SHIFT), output.getLast(LIBRVK_PARAM_FN_DOCUMENT_TYPE)->asInteger());
    EXPECT_EQ(number, output.getLast(LIBRVK_PARAM_DOCUMENT_NUMBER)->asInteger());
    // The first shift opened on this emulator is expected to be number 1.
    EXPECT_EQ(1u, output.getLast(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger());
    Params versions;
    versions.integer(T, LIBRVK_FNDT_FFD_VERSIONS);
    Outputs versionOutput;
    on.device->queryFNData(versions.list, versionOutput, {});
    EXPECT_EQ(100u, versionOutput.getLast(LIBRVK_PARAM_FFD_VERSION)->asInteger()) << "register 54 is not the emulator's";
    Params missing;
    // A number that no document has must end in an error. The test leaves the code open and asks
    // only that it is not zero.
    missing.integer(T, LIBRVK_FNDT_DOCUMENT_BY_NUMBER).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 999999);
    EXPECT_NE(0, errorOf([&] { on.device->queryFNData(missing.list, output, {}); }));
}

}
