#pragma once
// Fiscal-storage commands for goods with a marking code: the storage's check
// of a code, accepting or declining the checked code, binding a code to the
// item line.

#include "io/Encodings.h"
#include "printerprotocol/BaseCommand.h"

#include <vector>

namespace oxdrv {

// The marking service's part of an answer, as the fiscal storage relays it.
struct MarkingServerInfo {
    std::uint8_t serverInfoCount = 0;
    std::uint8_t kmServerErrorCode = 0;
    std::uint8_t kmServerCheckingStatus = 0;
    std::vector<std::uint8_t> serverTlv;
    // Reads the parts that the count announces (the count itself is read by the caller).
    void readServerInfo(ByteStream& answer);
};

class CheckMarkingItemCommand : public PasswordCommand {
public:
    struct FFD_1_2_Answer : BaseResponse, MarkingServerInfo {
        std::uint8_t checkItemLocalResult = 0;
        std::uint8_t checkItemLocalError = 0;
        std::uint8_t markingType2 = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, FFD_1_2_Answer& out);
    };
    using Fields = FFD_1_2_Answer;
    CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus, std::uint8_t checkItemMode,
                            std::vector<std::uint8_t> markingCode, std::vector<std::uint8_t> tlvData);
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t itemStatus;
    std::uint8_t checkItemMode;
    std::uint8_t markingCodeLength;
    std::uint8_t tlvLength;
    std::vector<std::uint8_t> markingCode;
    std::vector<std::uint8_t> tlvData;
};

class AcceptOrDeclineMarkingCodeCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        std::uint8_t decisionResult = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    AcceptOrDeclineMarkingCodeCommand(std::uint32_t password, bool accept) : PasswordCommand(0xFF69, password), accept(accept) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    bool accept;
};

class AssignMarkCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse, MarkingServerInfo {
        std::uint8_t markingType[2] = {}; // in the order received: high byte first
        std::uint8_t markingTypeEx = 0;
        bool hasCheckInfo = false;
        std::uint8_t checkByte1 = 0, checkByte2 = 0, checkByte3 = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    AssignMarkCommand(std::uint32_t password, oxtools::cp1251_string markingCode, bool mcoSuSign)
        : PasswordCommand(0xFF67, password), markingCode(std::move(markingCode)), mcoSuSign(mcoSuSign)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    oxtools::cp1251_string markingCode;
    bool mcoSuSign;
};

} // namespace oxdrv
