#pragma once
// Commands of the fiscal storage (two-byte codes FFxx): status, validity,
// version, implementation, registration results, session parameters, fiscal
// tags (TLV) and the exchange buffer with the fiscal data operator.

#include "io/Encodings.h"
#include "printerprotocol/BaseCommand.h"

#include <string>
#include <vector>

namespace oxdrv {

struct FsDateTime {
    std::uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0; // year - 2000
};

struct FsDate {
    std::uint8_t year = 0, month = 0, day = 0;
};

ByteStream& operator>>(ByteStream& s, FsDateTime& value);
ByteStream& operator>>(ByteStream& s, FsDate& value);

struct GetFsStatusCommandFields : BaseResponse {
    std::uint8_t fnLifeState = 0;
    std::uint8_t fnCurrentDocument = 0;
    std::uint8_t fnDocumentData = 0;
    std::uint8_t fnSessionState = 0;
    std::uint8_t fnWarningFlags = 0;
    FsDateTime dateTime;
    std::string fnNumber;
    std::uint32_t documentNumber = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsStatusCommandFields& out);
};
using GetFsStatusCommand = TemplatePasswordCommand<0xFF01, GetFsStatusCommandFields>;

struct GetFsDurationCommandFields : BaseResponse {
    FsDate expiryDate;
    std::uint8_t freeRegistration = 0;
    std::uint8_t registrationNumber = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsDurationCommandFields& out);
};
using GetFsDurationCommand = TemplatePasswordCommand<0xFF03, GetFsDurationCommandFields>;

struct GetFsVersionInfoCommandFields : BaseResponse {
    std::string softVersion;
    std::uint8_t softType = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsVersionInfoCommandFields& out);
};
using GetFsVersionInfoCommand = TemplatePasswordCommand<0xFF04, GetFsVersionInfoCommandFields>;

struct FsFiscalResultsResponse : BaseResponse {
    FsDateTime dateTime;
    std::string inn;
    std::string rnm;
    std::uint8_t taxType = 0;
    std::uint8_t workMode = 0;
    std::uint8_t registrationReasonCode = 0;
    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
    bool isFfd12 = false;
    std::uint8_t workModeEx = 0;
    std::uint32_t registrationReasonCodeEx = 0;
    std::string ofdInn;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, FsFiscalResultsResponse& out);
    static void fillFields_10(ByteStream& answer, FsFiscalResultsResponse& out);
    static void fillFields_12(ByteStream& answer, FsFiscalResultsResponse& out);
};
using FsFiscalResultsCommand = TemplatePasswordCommand<0xFF09, FsFiscalResultsResponse>;

// Writes TLV bytes into the open document or its last item.
class BaseFsWriteTlvCommand : public PasswordCommand {
public:
    using Fields = BaseResponse;
    BaseFsWriteTlvCommand(std::uint16_t code, std::uint32_t password, std::vector<std::uint8_t> tlv)
        : PasswordCommand(code, password), tlv(std::move(tlv))
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::vector<std::uint8_t> tlv;
};

class FsDocTLVWriteCommand : public BaseFsWriteTlvCommand {
public:
    FsDocTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlv)
        : BaseFsWriteTlvCommand(0xFF0C, password, std::move(tlv))
    {
    }
};

class FsOperationTLVWriteCommand : public BaseFsWriteTlvCommand {
public:
    FsOperationTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlv)
        : BaseFsWriteTlvCommand(0xFF4D, password, std::move(tlv))
    {
    }
};

struct FsDocTLVReadCommandFields : BaseResponse {
    std::vector<std::uint8_t> tlv;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, FsDocTLVReadCommandFields& out);
};

class FsGetRegTagCommand : public PasswordCommand {
public:
    using Fields = FsDocTLVReadCommandFields;
    FsGetRegTagCommand(std::uint32_t password, std::uint8_t registrationNumber, std::uint16_t tagNumber)
        : PasswordCommand(0xFF0E, password), registrationNumber(registrationNumber), tagNumber(tagNumber)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t registrationNumber;
    std::uint16_t tagNumber;
};

struct GetFsBufferDataCommandFields : BaseOperatorNumberResponse {
    std::uint16_t dataSize = 0;
    std::uint8_t maxBlockSize = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetFsBufferDataCommandFields& out);
};
using GetFsBufferDataCommand = TemplatePasswordCommand<0xFF30, GetFsBufferDataCommandFields>;

class GetFsBufferBlockCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        std::vector<std::uint8_t> data;
    };
    GetFsBufferBlockCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t blockSize)
        : PasswordCommand(0xFF31, password), offset(offset), blockSize(blockSize)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    void parseResults(ByteStream& answer, Fields& out) const;
    std::uint16_t offset;
    std::uint8_t blockSize;
};

class StartWriteFsDataCommand : public PasswordCommand {
public:
    struct Fields : BaseOperatorNumberResponse {
        std::uint8_t maxBlockSize = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    StartWriteFsDataCommand(std::uint32_t password, std::uint16_t dataSize) : PasswordCommand(0xFF32, password), dataSize(dataSize) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint16_t dataSize;
};

class WriteFsDataCommand : public PasswordCommand {
public:
    using Fields = BaseResponse;
    WriteFsDataCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t blockSize, std::vector<std::uint8_t> data)
        : PasswordCommand(0xFF33, password), offset(offset), blockSize(blockSize), data(std::move(data))
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint16_t offset;
    std::uint8_t blockSize;
    std::vector<std::uint8_t> data;
};

struct GetSessionParametrsCommandFields : BaseResponse {
    std::uint8_t fnSessionState = 0;
    std::uint16_t sessionNumber = 0;
    std::uint16_t receiptNumber = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, GetSessionParametrsCommandFields& out);
};
using GetSessionParametrsCommand = TemplatePasswordCommand<0xFF40, GetSessionParametrsCommandFields>;
using FsBeginOpenSessionCommand = TemplatePasswordCommand<0xFF41, BaseResponse>;
using FsBeginCloseSessionCommand = TemplatePasswordCommand<0xFF42, BaseResponse>;
// Writes the TLV data uploaded before (0xDD, data type 1) into the open document.
using FsWriteUploadedTlvCommand = TemplatePasswordCommand<0xFF64, BaseResponse>;

class FSImplementationCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        oxtools::cp866_string implementation;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    explicit FSImplementationCommand(std::uint32_t password) : PasswordCommand(0xFF74, password) {}
};

} // namespace oxdrv
