#include "printerprotocol/StatusCommands.h"

namespace oxdrv {
namespace {

ByteStream& operator>>(ByteStream& s, DeviceDate& d)
{
    return s >> d.day >> d.month >> d.year;
}

ByteStream& operator>>(ByteStream& s, DeviceTime& t)
{
    return s >> t.hours >> t.minutes >> t.seconds;
}

// Two characters shown as "A.4".
std::string readVersion(ByteStream& s)
{
    char chars[2];
    s >> oxtools::MutableBuffer{chars, 2};
    return std::string{chars[0], '.', chars[1]};
}

} // namespace

bool ReadShortStatusCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                              ReadShortStatusCommandFields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    std::uint8_t low = 0, high = 0, battery = 0, power = 0;
    answer >> out.ecrFlags >> out.ecrMode >> out.ecrAdvancedMode >> low >> battery >> power >> out.fmResultCode >>
        out.eklzResultCode >> high;
    answer >> oxtools::MutableBuffer{out.reserved, 3};
    out.quantityOfOperations = static_cast<std::uint16_t>(low | (high << 8));
    out.batteryVoltage = static_cast<float>(battery * 5.0 / 255.0);
    out.powerSourceVoltage = static_cast<float>(power * 24.0 / 216.0);
    if (answer.remaining() == 1)
        answer >> out.lastPrintResult;
    return true;
}

bool ReadLongStatusCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                             ReadLongStatusCommandFields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    out.ecrSoftVersion = readVersion(answer);
    answer >> out.ecrBuild >> out.ecrSoftDate >> out.logicalNumber >> out.openDocumentNumber >> out.ecrFlags >>
        out.ecrMode >> out.ecrAdvancedMode >> out.portNumber;
    out.fmSoftVersion = readVersion(answer);
    std::uint32_t serialLow = 0;
    uint48_le inn = 0;
    answer >> out.fmBuild >> out.fmSoftDate >> out.date >> out.time >> out.fmFlags >> serialLow >> out.sessionNumber >>
        out.freeRecordInFm >> out.registrationNumber >> out.freeRegistration >> inn;
    out.inn = inn;
    // The trailing part grew with the firmware: two status bytes, then the
    // high half of the serial number. Bytes beyond those are left unread.
    const std::size_t trailing = answer.remaining();
    std::uint16_t serialHigh = 0;
    if (trailing >= 1)
        answer >> out.statusByte1;
    if (trailing >= 2)
        answer >> out.statusByte2;
    if (trailing >= 4)
        answer >> serialHigh;
    out.serialNumber = (static_cast<std::uint64_t>(serialHigh) << 32) + serialLow;
    return true;
}

bool ReadShortIBMPrinterStatusCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                                        ReadShortIBMPrinterStatusCommandFields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> oxtools::MutableBuffer{out.printerStatus, 8} >> out.printerState;
    return true;
}

bool GetDeviceModelCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                             GetDeviceModelCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.majorType >> out.minorType >> out.majorProtocolVersion >> out.minorProtocolVersion >> out.model >>
        out.codePage;
    readRest(answer, out.description);
    return true;
}

bool GetDeviceModelWideCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                                 GetDeviceModelWideCommandFields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.flags >> out.font1Width >> out.font2Width >> out.firstDrawLine >> out.innDigitCount >>
        out.rnmDigitCount >> out.longRnmDigitCount >> out.longSerialDigitCount >> out.defaultTaxPassword >>
        out.defaultAdminPassword >> out.bluetoothTableNumber >> out.taxFieldNumber >> out.maxCmdLength >>
        out.maxDrawLineWidth >> out.maxDrawLineWidth512 >> out.maxDrawLineCount512;
    std::uint8_t* optional[] = {&out.FsTableNmb, &out.OfdTableNmb, &out.embeddedTableNmb, &out.FFDVersionTableNumber,
                                &out.FFDVersionFieldNumber};
    for (std::uint8_t* field : optional) {
        if (answer.remaining() < 1)
            break;
        answer >> *field;
    }
    return true;
}

void GetDeviceModelWideCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    BaseCommand::doFillStream(stream, context);
    stream << requestType;
}

bool GetErrorDescriptionCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readRest(answer, out.description);
    return true;
}

void GetErrorDescriptionCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    BaseCommand::doFillStream(stream, context);
    stream << errorCode;
}

bool CashRegisterRequestCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.value;
    return true;
}

void CashRegisterRequestCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    if (registerNumber < 256)
        stream << static_cast<std::uint8_t>(registerNumber);
    else
        stream << registerNumber;
}

void PlainTransferModeOnCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    BaseCommand::doFillStream(stream, context);
    stream << ENABLE_PLAIN_PROTOCOL_CMD << std::uint32_t{0};
}

} // namespace oxdrv
