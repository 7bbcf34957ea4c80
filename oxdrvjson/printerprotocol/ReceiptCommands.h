#pragma once
// Commands that open, fill, total, close and cancel a receipt, put cash in
// and take it out, open a session and print the session reports.

#include "io/Encodings.h"
#include "printerprotocol/BaseCommand.h"

#include <array>

namespace oxdrv {

// The calculation sign of the fiscal data format.
enum class FsOperation : std::uint8_t { Income = 1, IncomeReturn = 2, Expense = 3, ExpenseReturn = 4 };

// A sum the register computes itself: five bytes FF.
constexpr std::uint64_t kSumByRegister = 0xFFFFFFFFFFull;

class OpenCheckCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    OpenCheckCommand(std::uint32_t password, std::uint8_t checkType) : PasswordCommand(0x8D, password), checkType(checkType) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t checkType;
};

class OperateV2Command : public PasswordCommand {
public:
    using Fields = BaseResponse;
    static constexpr std::size_t kMaxName = 128;
    OperateV2Command(std::uint32_t password, FsOperation operation, std::uint64_t quantity, std::uint64_t price,
                     std::uint64_t summ, std::uint64_t taxValue, std::uint8_t tax, std::uint8_t department,
                     std::uint8_t paymentTypeSign, std::uint8_t paymentItemSign, oxtools::cp1251_string name)
        : PasswordCommand(0xFF46, password), operation(operation), quantity(quantity), price(price), summ(summ),
          taxValue(taxValue), tax(tax), department(department), paymentTypeSign(paymentTypeSign),
          paymentItemSign(paymentItemSign), name(std::move(name))
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;

    FsOperation operation;
    uint48_le quantity;
    uint40_le price;
    uint40_le summ;
    uint40_le taxValue;
    std::uint8_t tax;
    std::uint8_t department;
    std::uint8_t paymentTypeSign;
    std::uint8_t paymentItemSign;
    oxtools::cp1251_string name;
};

struct SubTotalCommandFields : BaseOperatorNumberResponse {
    uint40_le subTotal = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, SubTotalCommandFields& out);
};
using SubTotalCommand = TemplatePasswordCommand<0x89, SubTotalCommandFields>;

class CloseFsCheckExCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        uint40_le change = 0;
        std::uint32_t documentNumber = 0;
        std::uint32_t fiscalSign = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    static constexpr std::size_t kMaxText = 64;
    CloseFsCheckExCommand(std::uint32_t password, const std::array<std::uint64_t, 16>& sums, std::uint8_t roundingSumm,
                          const std::array<std::uint64_t, 10>& taxValues, std::uint8_t taxType, oxtools::cp1251_string text,
                          bool addTaxes);
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;

    std::array<uint40_le, 16> summ;
    std::uint8_t roundingSumm;
    std::array<uint40_le, 10> taxValue;
    std::uint8_t taxType;
    oxtools::cp1251_string text;
    bool addTaxes;
};

using CancelCheckCommand = TemplatePasswordCommand<0x88, BaseOperatorNumberResponse>;

// A command whose one argument is a sum (cash in, cash out).
class CashSumCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorDocumentNumberResponse;
    CashSumCommand(std::uint16_t code, std::uint32_t password, std::uint64_t summ) : PasswordCommand(code, password), summ(summ) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    uint40_le summ;
};

class CashInCommand : public CashSumCommand {
public:
    CashInCommand(std::uint32_t password, std::uint64_t summ) : CashSumCommand(0x50, password, summ) {}
};

class CashOutCommand : public CashSumCommand {
public:
    CashOutCommand(std::uint32_t password, std::uint64_t summ) : CashSumCommand(0x51, password, summ) {}
};

using OpenSessionCommand = TemplatePasswordCommand<0xE0, BaseOperatorNumberResponse>;
using XReportCommand = TemplatePasswordCommand<0x40, BaseOperatorNumberResponse>;
using ZReportCommand = TemplatePasswordCommand<0x41, BaseOperatorNumberResponse>;

} // namespace oxdrv
