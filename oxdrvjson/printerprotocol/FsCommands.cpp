#include "printerprotocol/FsCommands.h"

namespace oxdrv {

ByteStream& operator>>(ByteStream& s, FsDateTime& v)
{
    return s >> v.year >> v.month >> v.day >> v.hour >> v.minute;
}

ByteStream& operator>>(ByteStream& s, FsDate& v)
{
    return s >> v.year >> v.month >> v.day;
}

bool GetFsStatusCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsStatusCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.fnLifeState >> out.fnCurrentDocument >> out.fnDocumentData >> out.fnSessionState >>
        out.fnWarningFlags >> out.dateTime;
    readField(answer, out.fnNumber, 16);
    Util::rtrim(out.fnNumber);
    answer >> out.documentNumber;
    return true;
}

bool GetFsDurationCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsDurationCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.expiryDate >> out.freeRegistration >> out.registrationNumber;
    return true;
}

bool GetFsVersionInfoCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                               GetFsVersionInfoCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readField(answer, out.softVersion, 16);
    answer >> out.softType;
    return true;
}

namespace {
void readTrimmed(ByteStream& answer, std::string& text, std::size_t width)
{
    readField(answer, text, width);
    Util::rtrim(text);
    Util::ltrim(text);
}
} // namespace

void FsFiscalResultsResponse::fillFields_10(ByteStream& answer, FsFiscalResultsResponse& out)
{
    answer >> out.dateTime;
    readTrimmed(answer, out.inn, 12);
    readTrimmed(answer, out.rnm, 20);
    answer >> out.taxType >> out.workMode >> out.registrationReasonCode >> out.documentNumber >> out.fiscalSign;
    out.isFfd12 = false;
}

void FsFiscalResultsResponse::fillFields_12(ByteStream& answer, FsFiscalResultsResponse& out)
{
    answer >> out.dateTime;
    readTrimmed(answer, out.inn, 12);
    readTrimmed(answer, out.rnm, 20);
    answer >> out.taxType >> out.workMode >> out.workModeEx;
    readTrimmed(answer, out.ofdInn, 12);
    answer >> out.registrationReasonCodeEx >> out.documentNumber >> out.fiscalSign;
    out.isFfd12 = true;
}

bool FsFiscalResultsResponse::fillFields(ByteStream& answer, std::uint16_t expectedCode, FsFiscalResultsResponse& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    if (answer.remaining() < 49)
        fillFields_10(answer, out);
    else
        fillFields_12(answer, out);
    return true;
}

void BaseFsWriteTlvCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << oxtools::ConstBuffer{tlv.data(), tlv.size()};
}

bool FsDocTLVReadCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode, FsDocTLVReadCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readRest(answer, out.tlv);
    return true;
}

void FsGetRegTagCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << registrationNumber << tagNumber;
}

bool GetFsBufferDataCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                              GetFsBufferDataCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.dataSize >> out.maxBlockSize;
    return true;
}

void GetFsBufferBlockCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << offset << blockSize;
}

void GetFsBufferBlockCommand::parseResults(ByteStream& answer, Fields& out) const
{
    if (!BaseResponse::fillFields(answer, code, out))
        return;
    answer.minWidth = answer.maxWidth = blockSize;
    answer >> out.data;
}

bool StartWriteFsDataCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.maxBlockSize;
    return true;
}

void StartWriteFsDataCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << dataSize;
}

void WriteFsDataCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << offset << blockSize << oxtools::ConstBuffer{data.data(), data.size()};
}

bool GetSessionParametrsCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                                  GetSessionParametrsCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.fnSessionState >> out.sessionNumber >> out.receiptNumber;
    return true;
}

bool FSImplementationCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readRest(answer, out.implementation);
    return true;
}

} // namespace oxdrv
