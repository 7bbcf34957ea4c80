#pragma once
// Commands that ask the register who and how it is: short and long status,
// printer status, model and model parameters, error texts, money registers,
// and the switch of framing version 1 to plain transfer.

#include "io/Encodings.h"
#include "printerprotocol/BaseCommand.h"
#include "printerprotocol/ModelParameters.h"

#include <string>

namespace oxdrv {

struct DeviceDate {
    std::uint8_t day = 0, month = 0, year = 0; // year - 2000
};

struct DeviceTime {
    std::uint8_t hours = 0, minutes = 0, seconds = 0;
};

struct ReadShortStatusCommandFields : BaseOperatorNumberResponse {
    std::uint16_t ecrFlags = 0;
    std::uint8_t ecrMode = 0;
    std::uint8_t ecrAdvancedMode = 0;
    std::uint16_t quantityOfOperations = 0;
    float batteryVoltage = 0;
    float powerSourceVoltage = 0;
    std::uint8_t fmResultCode = 0;
    std::uint8_t eklzResultCode = 0;
    std::uint8_t reserved[3] = {};
    std::uint8_t lastPrintResult = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, ReadShortStatusCommandFields& out);
};
using ReadShortStatusCommand = TemplatePasswordCommand<0x10, ReadShortStatusCommandFields>;

struct ReadLongStatusCommandFields : BaseOperatorNumberResponse {
    std::string ecrSoftVersion;
    std::uint16_t ecrBuild = 0;
    DeviceDate ecrSoftDate;
    std::uint8_t logicalNumber = 0;
    std::uint16_t openDocumentNumber = 0;
    std::uint16_t ecrFlags = 0;
    std::uint8_t ecrMode = 0;
    std::uint8_t ecrAdvancedMode = 0;
    std::uint8_t portNumber = 0;
    std::string fmSoftVersion;
    std::uint16_t fmBuild = 0;
    DeviceDate fmSoftDate;
    DeviceDate date;
    DeviceTime time;
    std::uint8_t fmFlags = 0;
    std::uint64_t serialNumber = 0;
    std::uint16_t sessionNumber = 0;
    std::uint16_t freeRecordInFm = 0;
    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistration = 0;
    std::uint64_t inn = 0;
    std::uint8_t statusByte1 = 0;
    std::uint8_t statusByte2 = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, ReadLongStatusCommandFields& out);
};
using ReadLongStatusCommand = TemplatePasswordCommand<0x11, ReadLongStatusCommandFields>;

struct ReadShortIBMPrinterStatusCommandFields : BaseOperatorNumberResponse {
    std::uint8_t printerStatus[8] = {};
    std::uint8_t printerState = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, ReadShortIBMPrinterStatusCommandFields& out);
};
using ReadShortIBMPrinterStatusCommand = TemplatePasswordCommand<0xD1, ReadShortIBMPrinterStatusCommandFields>;

struct GetDeviceModelCommandFields : BaseResponse {
    std::uint8_t majorType = 0;
    std::uint8_t minorType = 0;
    std::uint8_t majorProtocolVersion = 0;
    std::uint8_t minorProtocolVersion = 0;
    std::uint8_t model = 0;
    std::uint8_t codePage = 0;
    oxtools::cp1251_string description;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetDeviceModelCommandFields& out);
};
using GetDeviceModelCommand = TemplateBaseCommand<0xFC, GetDeviceModelCommandFields>;

struct GetDeviceModelWideCommandFields : BaseResponse, ModelParameters {
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetDeviceModelWideCommandFields& out);
};

class GetDeviceModelWideCommand : public TemplateBaseCommand<0xF7, GetDeviceModelWideCommandFields> {
public:
    explicit GetDeviceModelWideCommand(std::uint8_t requestType = 1) : requestType(requestType) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    // The answer holds the model's default passwords.
    bool answerIsSecret() const override { return true; }
    std::uint8_t requestType;
};

class GetErrorDescriptionCommand : public BaseCommand {
public:
    struct Fields : BaseResponse {
        oxtools::cp1251_string description;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    explicit GetErrorDescriptionCommand(std::uint8_t errorCode) : BaseCommand(0x6B), errorCode(errorCode) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t errorCode;
};
// The text of the register's last error.
using GetLastErrorDescriptionCommand = TemplateBaseCommand<0x6B, GetErrorDescriptionCommand::Fields>;

class CashRegisterRequestCommand : public PasswordCommand {
public:
    struct Fields : BaseOperatorNumberResponse {
        uint48_le value = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    CashRegisterRequestCommand(std::uint32_t password, std::uint16_t registerNumber)
        : PasswordCommand(0x1A, password), registerNumber(registerNumber)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint16_t registerNumber;
};

constexpr std::uint8_t ENABLE_PLAIN_PROTOCOL_CMD = 5;

class PlainTransferModeOnCommand : public BaseCommand {
public:
    using Fields = BaseResponse;
    PlainTransferModeOnCommand() : BaseCommand(0xFE) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
};

} // namespace oxdrv
