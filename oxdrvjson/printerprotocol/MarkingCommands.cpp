#include "printerprotocol/MarkingCommands.h"

namespace oxdrv {

void MarkingServerInfo::readServerInfo(ByteStream& answer)
{
    if (serverInfoCount >= 1)
        answer >> kmServerErrorCode;
    if (serverInfoCount >= 2 && (kmServerErrorCode & 0xDF) == 0)
        answer >> kmServerCheckingStatus;
    if (serverInfoCount >= 3 && kmServerErrorCode == 0)
        readRest(answer, serverTlv);
}

CheckMarkingItemCommand::CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus,
                                                 std::uint8_t checkItemMode, std::vector<std::uint8_t> code,
                                                 std::vector<std::uint8_t> tlv)
    : PasswordCommand(0xFF61, password), itemStatus(itemStatus), checkItemMode(checkItemMode),
      markingCodeLength(static_cast<std::uint8_t>(code.size())), tlvLength(static_cast<std::uint8_t>(tlv.size())),
      markingCode(std::move(code)), tlvData(std::move(tlv))
{
}

void CheckMarkingItemCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << itemStatus << checkItemMode << markingCodeLength << tlvLength;
    stream << oxtools::ConstBuffer{markingCode.data(), markingCode.size()};
    stream << oxtools::ConstBuffer{tlvData.data(), tlvData.size()};
}

bool CheckMarkingItemCommand::FFD_1_2_Answer::fillFields(ByteStream& answer, std::uint16_t expectedCode, FFD_1_2_Answer& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.checkItemLocalResult >> out.checkItemLocalError >> out.markingType2 >> out.serverInfoCount;
    out.readServerInfo(answer);
    return true;
}

bool AcceptOrDeclineMarkingCodeCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.decisionResult;
    return true;
}

void AcceptOrDeclineMarkingCodeCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << static_cast<std::uint8_t>(accept ? 1 : 0);
}

bool AssignMarkCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> oxtools::MutableBuffer{out.markingType, 2} >> out.markingTypeEx;
    if (answer.remaining() <= 3)
        return true;
    out.hasCheckInfo = true;
    answer >> out.checkByte1 >> out.checkByte2 >> out.checkByte3 >> out.serverInfoCount;
    out.readServerInfo(answer);
    return true;
}

void AssignMarkCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << static_cast<std::uint8_t>(markingCode.size() & 0xFF);
    writeString(stream, markingCode, markingCode.size(), markingCode.size());
    if (mcoSuSign)
        stream << std::uint32_t{255};
}

} // namespace oxdrv
