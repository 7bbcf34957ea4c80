#include "printerprotocol/ReceiptCommands.h"

namespace oxdrv {

void OpenCheckCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << checkType;
}

void OperateV2Command::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << static_cast<std::uint8_t>(operation) << quantity << price << summ << taxValue << tax << department
           << paymentTypeSign << paymentItemSign;
    writeString(stream, name, 0, kMaxName);
}

bool SubTotalCommandFields::fillFields(ByteStream& answer, std::uint16_t expectedCode, SubTotalCommandFields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.subTotal;
    return true;
}

CloseFsCheckExCommand::CloseFsCheckExCommand(std::uint32_t password, const std::array<std::uint64_t, 16>& sums,
                                             std::uint8_t roundingSumm, const std::array<std::uint64_t, 10>& taxValues,
                                             std::uint8_t taxType, oxtools::cp1251_string text, bool addTaxes)
    : PasswordCommand(0xFF45, password), roundingSumm(roundingSumm), taxType(taxType), text(std::move(text)),
      addTaxes(addTaxes)
{
    for (std::size_t i = 0; i < sums.size(); ++i)
        summ[i] = sums[i];
    for (std::size_t i = 0; i < taxValues.size(); ++i)
        taxValue[i] = taxValues[i];
}

bool CloseFsCheckExCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.change >> out.documentNumber >> out.fiscalSign;
    return true;
}

void CloseFsCheckExCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    for (const auto& s : summ)
        stream << s;
    stream << roundingSumm;
    for (std::size_t i = 0; i < 6; ++i)
        stream << taxValue[i];
    stream << taxType;
    writeString(stream, text, 0, kMaxText);
    if (addTaxes)
        for (std::size_t i = 6; i < 10; ++i)
            stream << taxValue[i];
}

void CashSumCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << summ;
}

} // namespace oxdrv
