// The command codec: byte layouts of commands and answers, byte by byte.
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/MarkingCommands.h"
#include "printerprotocol/PrintTableCommands.h"
#include "printerprotocol/ReceiptCommands.h"
#include "printerprotocol/StatusCommands.h"
#include "support/LogCapture.h"
#include "support/ScriptedLink.h"

#include <gtest/gtest.h>

using namespace oxdrv;
using oxtest::Bytes;
using oxtest::hex;

namespace {

constexpr std::uint32_t kPassword = 0x04030201;

Bytes encode(const BaseCommand& command, const ExecutionContext* context = nullptr)
{
    ByteStream s;
    command.doFillStream(s, context);
    return Bytes(s.data(), s.data() + s.endPos);
}

template <class Command>
typename Command::Fields parse(const Command& command, const Bytes& answer)
{
    ByteStream s(answer.size());
    s << oxtools::ConstBuffer{answer.data(), answer.size()};
    typename Command::Fields out;
    detail::parseAnswer(command, s, out);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kPw = hex("01 02 03 04");

} // namespace

struct EncodingCase {
    const char* name;
    std::function<Bytes()> encoded;
    Bytes expected;
};

class CommandEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CommandEncoding, IsByteExact)
{
    EXPECT_EQ(GetParam().encoded(), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, CommandEncoding,
    ::testing::Values(
        EncodingCase{"short status with password", [] { return encode(ReadShortStatusCommand(kPassword)); },
                     concat({hex("10"), kPw})},
        EncodingCase{"two-byte code with password", [] { return encode(GetFsStatusCommand(kPassword)); },
                     concat({hex("FF 01"), kPw})},
        EncodingCase{"device model without password", [] { return encode(GetDeviceModelCommand()); }, hex("FC")},
        EncodingCase{"model parameters", [] { return encode(GetDeviceModelWideCommand(1)); }, hex("F7 01")},
        EncodingCase{"error text of 0x33", [] { return encode(GetErrorDescriptionCommand(0x33)); }, hex("6B 33")},
        EncodingCase{"last error text", [] { return encode(GetLastErrorDescriptionCommand()); }, hex("6B")},
        EncodingCase{"money register 241", [] { return encode(CashRegisterRequestCommand(kPassword, 241)); },
                     concat({hex("1A"), kPw, hex("F1")})},
        EncodingCase{"money register 300", [] { return encode(CashRegisterRequestCommand(kPassword, 300)); },
                     concat({hex("1A"), kPw, hex("2C 01")})},
        EncodingCase{"plain transfer on", [] { return encode(PlainTransferModeOnCommand()); }, hex("FE 05 00 00 00 00")},
        EncodingCase{"cash in 100.00", [] { return encode(CashInCommand(kPassword, 10000)); },
                     concat({hex("50"), kPw, hex("10 27 00 00 00")})},
        EncodingCase{"cash out 0.29", [] { return encode(CashOutCommand(kPassword, 29)); },
                     concat({hex("51"), kPw, hex("1D 00 00 00 00")})},
        EncodingCase{"item: 1.5 pieces, no line amount, empty name",
                     [] {
                         return encode(OperateV2Command(kPassword, FsOperation::Income, 1500000, 12345, kSumByRegister,
                                                        kSumByRegister, 2, 1, 4, 1, {}));
                     },
                     concat({hex("FF 46"), kPw, hex("01 60 E3 16 00 00 00 39 30 00 00 00 FF FF FF FF FF FF FF FF FF FF 02 01 04 01")})},
        EncodingCase{"open receipt", [] { return encode(OpenCheckCommand(kPassword, 2)); }, concat({hex("8D"), kPw, hex("02")})},
        EncodingCase{"check marking code of 31 bytes",
                     [] { return encode(CheckMarkingItemCommand(kPassword, 1, 0, Bytes(31, 'A'), {})); },
                     concat({hex("FF 61"), kPw, hex("01 00 1F 00"), Bytes(31, 'A')})},
        EncodingCase{"accept marking code", [] { return encode(AcceptOrDeclineMarkingCodeCommand(kPassword, true)); },
                     concat({hex("FF 69"), kPw, hex("01")})},
        EncodingCase{"decline marking code", [] { return encode(AcceptOrDeclineMarkingCodeCommand(kPassword, false)); },
                     concat({hex("FF 69"), kPw, hex("00")})},
        EncodingCase{"bind marking code with the MCO sign",
                     [] { return encode(AssignMarkCommand(kPassword, oxtools::as_codepage<oxtools::_cp1251_char_traits>("AB"), true)); },
                     concat({hex("FF 67"), kPw, hex("02 41 42 FF 00 00 00")})},
        EncodingCase{"document TLV, empty", [] { return encode(FsDocTLVWriteCommand(kPassword, {})); },
                     concat({hex("FF 0C"), kPw})},
        EncodingCase{"table write, number of size 2",
                     [] { return encode(WriteTableCommand(kPassword, 1, 2, 3, 300u, 2u)); },
                     concat({hex("1E"), kPw, hex("01 02 00 03 2C 01")})},
        EncodingCase{"table write, number of size 6",
                     [] { return encode(WriteTableCommand(kPassword, 1, 2, 3, 300u, 6u)); },
                     concat({hex("1E"), kPw, hex("01 02 00 03 2C 01 00 00 00 00")})},
        EncodingCase{"table write, text padded",
                     [] { return encode(WriteTableCommand(kPassword, 2, 1, 2, oxtools::as_codepage<oxtools::_cp1251_char_traits>("AB"), 4u)); },
                     concat({hex("1E"), kPw, hex("02 01 00 02 41 42 00 00")})},
        EncodingCase{"linear barcode drops the check digit",
                     [] { return encode(PrintBarcodeCommand(kPassword, *PrintBarcodeCommand::numberFromText("4600000000011"))); },
                     concat({hex("C2"), kPw, hex("01 F8 22 1A 6B")})},
        EncodingCase{"printed line, short text padded to 40",
                     [] { return encode(PrintBasicLineWithFontCommand(kPassword, 2, 1, oxtools::as_codepage<oxtools::_cp1251_char_traits>("ABC"))); },
                     concat({hex("2F"), kPw, hex("02 01 41 42 43"), Bytes(37, 0)})}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(CommandEncoding, TextsAreCutToTheirLimits)
{
    const auto name = oxtools::cp1251_string(200, 'N');
    EXPECT_EQ(encode(OperateV2Command(kPassword, FsOperation::Income, 1, 1, 1, 1, 0, 0, 0, 0, name)).size(), 32u + 128u);
    const auto line = oxtools::cp1251_string(100, 'L');
    EXPECT_EQ(encode(PrintBasicLineWithFontCommand(kPassword, 2, 1, line)).size(), 7u + 64u);

    const std::array<std::uint64_t, 16> sums{};
    const std::array<std::uint64_t, 10> taxes{};
    const auto text = oxtools::cp1251_string(80, 'T');
    EXPECT_EQ(encode(CloseFsCheckExCommand(kPassword, sums, 0, taxes, 1, text, false)).size(), 118u + 64u);
    EXPECT_EQ(encode(CloseFsCheckExCommand(kPassword, sums, 0, taxes, 1, text, true)).size(), 118u + 64u + 20u);
}

TEST(CommandArguments, UploadRefusesLargeBlocksAndHighNumbers)
{
    EXPECT_TRUE(UploadDataCommand(kPassword, UploadDataType::Tlv, 127, Bytes(64)).doCheckOwnArguments(nullptr));
    EXPECT_FALSE(UploadDataCommand(kPassword, UploadDataType::Tlv, 0, Bytes(65)).doCheckOwnArguments(nullptr));
    EXPECT_FALSE(UploadDataCommand(kPassword, UploadDataType::Tlv, 200, Bytes(1)).doCheckOwnArguments(nullptr));
}

TEST(AnswerHeader, ChecksTheEchoedCodeAndTheErrorByte)
{
    EXPECT_EQ(parse(GetFsStatusCommand(kPassword), hex("FF 01 00 00 00 00 00 00 00 00 00 00 00 31 32 33 20 20 20 20 20 20 20 20 20 20 20 20 20 07 00 00 00")).resultCode, 0);

    oxtest::LogCapture::clear();
    const auto mismatch = parse(GetFsStatusCommand(kPassword), hex("FF 02 00"));
    EXPECT_EQ(mismatch.resultCode, -11);
    EXPECT_TRUE(oxtest::LogCapture::contains("expected command code FF01, got FF02"));

    const auto refused = parse(ReadLongStatusCommand(kPassword), hex("11 33"));
    EXPECT_EQ(refused.resultCode, 0x33);
    EXPECT_EQ(refused.operatorNumber, 0);

    EXPECT_THROW(parse(ReadShortStatusCommand(kPassword), hex("10")), OutOfRangeException);
}

TEST(AnswerParsing, ShortStatusReadsTheLastPrintByteOnlyWhenExactlyOneIsLeft)
{
    const Bytes sixteen = hex("10 00 02 34 12 08 05 0A FF D8 00 00 01 00 00 00");
    auto s = parse(ReadShortStatusCommand(kPassword), sixteen);
    EXPECT_EQ(s.operatorNumber, 2);
    EXPECT_EQ(s.ecrFlags, 0x1234);
    EXPECT_EQ(s.ecrMode, 8);
    EXPECT_EQ(s.ecrAdvancedMode, 5);
    EXPECT_EQ(s.quantityOfOperations, 0x010A);
    EXPECT_FLOAT_EQ(s.batteryVoltage, 5.0f);
    EXPECT_FLOAT_EQ(s.powerSourceVoltage, 24.0f);
    EXPECT_EQ(s.lastPrintResult, 0);
    Bytes seventeen = sixteen;
    seventeen.push_back(0x07);
    EXPECT_EQ(parse(ReadShortStatusCommand(kPassword), seventeen).lastPrintResult, 7);
    Bytes eighteen = seventeen;
    eighteen.push_back(0x08);
    EXPECT_EQ(parse(ReadShortStatusCommand(kPassword), eighteen).lastPrintResult, 0);
}

TEST(AnswerParsing, LongStatusAssemblesTheSerialNumber)
{
    Bytes answer = hex("11 00 01 41 34 10 00 01 02 15 01 07 00 02 00 04 00 00 42 35 20 00 03 04 16 05 06 17 0A 0B 0C 01");
    const Bytes tail = hex("0A 00 00 00 05 00 10 00 01 02 FF FF FF FF FF FF");
    answer.insert(answer.end(), tail.begin(), tail.end());
    auto plain = parse(ReadLongStatusCommand(kPassword), answer);
    EXPECT_EQ(plain.ecrSoftVersion, "A.4");
    EXPECT_EQ(plain.fmSoftVersion, "B.5");
    EXPECT_EQ(plain.serialNumber, 10u);
    EXPECT_EQ(plain.inn, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(plain.sessionNumber, 5);

    answer.insert(answer.end(), {0x01, 0x02, 0x03, 0x04});
    auto extended = parse(ReadLongStatusCommand(kPassword), answer);
    EXPECT_EQ(extended.statusByte1, 1);
    EXPECT_EQ(extended.statusByte2, 2);
    EXPECT_EQ(extended.serialNumber, (std::uint64_t{0x0403} << 32) + 10);
}

TEST(AnswerParsing, ReceiptAndCashAnswers)
{
    const auto cash = parse(CashInCommand(kPassword, 1), hex("50 00 02 07 00"));
    EXPECT_EQ(cash.operatorNumber, 2);
    EXPECT_EQ(cash.documentNumber, 7);
    const auto sub = parse(SubTotalCommand(kPassword), hex("89 00 02 40 42 0F 00 00"));
    EXPECT_EQ(sub.operatorNumber, 2);
    EXPECT_EQ(static_cast<std::uint64_t>(sub.subTotal), 1000000u);
    const std::array<std::uint64_t, 16> sums{};
    const std::array<std::uint64_t, 10> taxes{};
    const CloseFsCheckExCommand close(kPassword, sums, 0, taxes, 0, {}, false);
    const auto refused = parse(close, hex("FF 45 7E"));
    EXPECT_EQ(refused.resultCode, 126);
    EXPECT_EQ(refused.documentNumber, 0u);
    const auto closed = parse(close, hex("FF 45 00 10 00 00 00 00 05 00 00 00 78 56 34 12"));
    EXPECT_EQ(static_cast<std::uint64_t>(closed.change), 16u);
    EXPECT_EQ(closed.documentNumber, 5u);
    EXPECT_EQ(closed.fiscalSign, 0x12345678u);
}

TEST(AnswerParsing, FiscalStorageLayouts)
{
    Bytes ffd105 = hex("FF 09 00");
    Bytes body(48, 0x20);
    body[40] = 1;
    ffd105.insert(ffd105.end(), body.begin(), body.end());
    auto old = parse(FsFiscalResultsCommand(kPassword), ffd105);
    EXPECT_FALSE(old.isFfd12);
    EXPECT_TRUE(old.ofdInn.empty());

    Bytes ffd12 = hex("FF 09 00");
    Bytes body12(64, 0x20);
    ffd12.insert(ffd12.end(), body12.begin(), body12.end());
    auto current = parse(FsFiscalResultsCommand(kPassword), ffd12);
    EXPECT_TRUE(current.isFfd12);
    EXPECT_EQ(current.registrationReasonCode, 0);

    const auto buffer = parse(GetFsBufferDataCommand(kPassword), hex("FF 30 00 00 04 80"));
    EXPECT_EQ(buffer.dataSize, 1024);
    EXPECT_EQ(buffer.maxBlockSize, 128);
    EXPECT_EQ(buffer.operatorNumber, 0);

    EXPECT_TRUE(parse(GetFsBufferBlockCommand(kPassword, 0, 0), hex("FF 31 00")).data.empty());
    Bytes fifty = hex("FF 31 00");
    fifty.resize(3 + 50, 0xAA);
    EXPECT_THROW(parse(GetFsBufferBlockCommand(kPassword, 0, 100), fifty), OutOfRangeException);

    Bytes status = hex("FF 01 00 01 02 03 04 05 18 01 02 03 04");
    const Bytes number = hex("20 20 39 39 39 39 39 39 39 39 39 39 39 39 39 39");
    status.insert(status.end(), number.begin(), number.end());
    status.insert(status.end(), {1, 0, 0, 0});
    EXPECT_EQ(parse(GetFsStatusCommand(kPassword), status).fnNumber, "  99999999999999");
}

TEST(AnswerParsing, MarkingAnswersFollowTheServerInfoCount)
{
    const CheckMarkingItemCommand check(kPassword, 1, 0, Bytes(4, 'A'), {});
    auto local = parse(check, hex("FF 61 00 01 00 05 00"));
    EXPECT_EQ(local.checkItemLocalResult, 1);
    EXPECT_EQ(local.markingType2, 5);
    EXPECT_TRUE(local.serverTlv.empty());
    auto gray = parse(check, hex("FF 61 00 01 00 05 03 20 07 AA BB"));
    EXPECT_EQ(gray.kmServerCheckingStatus, 7);
    EXPECT_TRUE(gray.serverTlv.empty());
    auto failed = parse(check, hex("FF 61 00 01 00 05 03 01 07 AA"));
    EXPECT_EQ(failed.kmServerCheckingStatus, 0);
    auto full = parse(check, hex("FF 61 00 01 00 05 03 00 0F AA BB"));
    EXPECT_EQ(full.serverTlv, hex("AA BB"));

    const AssignMarkCommand bind(kPassword, {}, false);
    auto typeOnly = parse(bind, hex("FF 67 00 44 4D 02"));
    EXPECT_FALSE(typeOnly.hasCheckInfo);
    EXPECT_EQ(typeOnly.markingType[0], 0x44);
}

TEST(AnswerParsing, TablesStructureAndCells)
{
    const ReadTableCommand text(kPassword, 1, 1, 1, 10, false);
    EXPECT_EQ(oxtools::as_bytes(parse(text, hex("1F 00 41 42 00 43")).stringValue), "AB");
    const ReadTableCommand number(kPassword, 1, 1, 1, 2, true);
    EXPECT_EQ(parse(number, hex("1F 00 2C 01")).numberValue, 300u);

    Bytes field = hex("2E 00");
    field.resize(2 + 40, 0x41);
    field.insert(field.end(), {0x00, 0x03});
    const auto odd = parse(TableFieldStructureCommand(kPassword, 1, 1), field);
    EXPECT_EQ(odd.fieldSize, 3);
    EXPECT_EQ(odd.minValue, 0u);
    EXPECT_EQ(odd.maxValue, 0u);

    EXPECT_THROW(parse(TableStructureCommand(kPassword, 1), hex("2D 00 41 42")), Exception);
}

TEST(ByteStream, PositionsAndFieldWidths)
{
    ByteStream s;
    s << oxtools::ConstBuffer{"\x31\x32\x33\x00\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41", 16};
    std::string text;
    readField(s, text, 16);
    EXPECT_EQ(text, "123");
    EXPECT_EQ(s.outputPos, 16u);

    ByteStream short11;
    short11 << oxtools::ConstBuffer{"AAAAAAAAAAA", 11};
    std::string field;
    EXPECT_THROW(readField(short11, field, 12), Exception);
    try {
        readField(short11, field, 12);
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -11);
    }
    ByteStream three;
    three << oxtools::ConstBuffer{"abc", 3};
    std::uint32_t n = 0;
    EXPECT_THROW(three >> n, OutOfRangeException);

    ByteStream positions;
    positions << std::uint32_t{7};
    positions << BSOutputPos{2};
    EXPECT_THROW(positions << BSEndPos{1}, Exception);
    EXPECT_EQ(positions.endPos, 4u);

    ByteStream padded;
    writeString(padded, oxtools::as_codepage<oxtools::_cp1251_char_traits>("ABC"), 40, 64);
    EXPECT_EQ(padded.endPos, 40u);
    ByteStream cut;
    writeString(cut, oxtools::as_codepage<oxtools::_cp1251_char_traits>("ABC"), 0, 2);
    EXPECT_EQ(cut.endPos, 2u);
}
