#include "printerprotocol/NativeFiscalPrinter.h"

#include "log/Log.h"
#include "printerprotocol/DefaultPasswords.h"
#include "printerprotocol/ProtocolV1.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace oxdrv {

NativeFiscalPrinter::NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connect)
    : protocol_(std::move(protocol)), password_(DefaultPasswords::adminPassword()),
      logger_(oxtools::getLog(fmt::format("NativeFiscalPrinter_{}", static_cast<const void*>(this))))
{
    if (connect)
        protocol_->connect();
}

NativeFiscalPrinter::NativeFiscalPrinter()
    : NativeFiscalPrinter(std::make_unique<ProtocolV1>(oxtools::IoLayer::createFromURI(kDefaultUri)), false)
{
}

NativeFiscalPrinter::~NativeFiscalPrinter()
{
    try {
        protocol_->disconnect();
    } catch (...) {
    }
}

void NativeFiscalPrinter::setPassword(std::uint32_t password)
{
    std::lock_guard lock(protocol_->mutex);
    password_ = password;
}

std::uint32_t NativeFiscalPrinter::password()
{
    std::lock_guard lock(protocol_->mutex);
    return password_;
}

oxtools::cp1251_string NativeFiscalPrinter::toDevice(const std::string& utf8)
{
    return oxtools::Encodings::utf8_to_cp1251(utf8);
}

PrintBasicLineWithFontCommand::Fields NativeFiscalPrinter::printLine(std::uint8_t flags, std::uint8_t font, const std::string& text)
{
    return printLine(flags, font, toDevice(text));
}

PrintBasicLineWithFontCommand::Fields NativeFiscalPrinter::printLine(std::uint8_t flags, std::uint8_t font,
                                                                     const oxtools::cp1251_string& text)
{
    return executeCommand<PrintBasicLineWithFontCommand>(flags, font, text);
}

OperateV2Command::Fields NativeFiscalPrinter::operate(FsOperation operation, std::uint64_t quantity, std::uint64_t price,
                                                      std::uint64_t summ, std::uint64_t taxValue, std::uint8_t tax,
                                                      std::uint8_t department, std::uint8_t paymentTypeSign,
                                                      std::uint8_t paymentItemSign, const std::string& name)
{
    return executeCommand<OperateV2Command>(operation, quantity, price, summ, taxValue, tax, department, paymentTypeSign,
                                            paymentItemSign, toDevice(name));
}

CloseFsCheckExCommand::Fields NativeFiscalPrinter::closeCheck(const std::array<std::uint64_t, 16>& sums,
                                                              std::uint8_t roundingSumm,
                                                              const std::array<std::uint64_t, 10>& taxValues,
                                                              std::uint8_t taxType, const std::string& text, bool addTaxes)
{
    return executeCommand<CloseFsCheckExCommand>(sums, roundingSumm, taxValues, taxType, toDevice(text), addTaxes);
}

AssignMarkCommand::Fields NativeFiscalPrinter::assignMark(const std::string& markingCode, bool mcoSuSign)
{
    return executeCommand<AssignMarkCommand>(toDevice(markingCode), mcoSuSign);
}

TableStructureCommand::Fields NativeFiscalPrinter::tableStructure(std::uint8_t table)
{
    return executeCommand<TableStructureCommand>(table);
}

GetErrorDescriptionCommand::Fields NativeFiscalPrinter::getLastErrorDescription()
{
    std::lock_guard lock(protocol_->mutex);
    return protocol_->execute(GetLastErrorDescriptionCommand());
}

PasswordHolder::PasswordHolder(NativeFiscalPrinter& printer, std::uint32_t password)
    : printer_(printer), lock_(printer.protocol().mutex), saved_(printer.password())
{
    printer_.setPassword(password);
}

PasswordHolder::~PasswordHolder()
{
    printer_.setPassword(saved_);
}

} // namespace oxdrv
