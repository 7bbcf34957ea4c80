#include "printerprotocol/Tables.h"

#include "printerprotocol/DeviceProperties.h"
#include "printerprotocol/HaldenFiscalPrinter.h"

#include <optional>

namespace oxdrv {
namespace {

// Runs a command call again while the register answers "previous command is
// printing" (0x50), at most for the protocol time-out; any other error, or a
// register that stays busy, fails the operation.
template <class Call>
auto zcheckedCommand(HaldenFiscalPrinter& context, Call&& call)
{
    const PrinterProtocol::TimeoutUtil budget(context.executor().protocol().timeout());
    for (;;) {
        context.nativePrinter();
        auto answer = call();
        if (answer.resultCode == errc::DeviceBusyPrinting) {
            if (budget.spent())
                throw BadCommandResultException(errc::OperationTimeout);
            continue;
        }
        if (answer.resultCode != 0)
            throw BadCommandResultException(answer.resultCode);
        return answer;
    }
}

std::optional<std::uint64_t> parseNumber(const std::string& text)
{
    try {
        std::size_t used = 0;
        // The standard conversion accepts a sign; a cell never holds one.
        const auto first = text.find_first_not_of(" \t\n\v\f\r");
        if (first == std::string::npos || text[first] == '-' || text[first] == '+')
            return std::nullopt;
        return std::stoull(text, &used, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::uint16_t fieldKey(std::uint8_t table, std::uint8_t field)
{
    return static_cast<std::uint16_t>(table * 256 + field);
}

} // namespace

Tables::Tables(HaldenFiscalPrinter& context) : context_(context)
{
    fields_.max_load_factor(1.0f);
}

void Tables::linkCheck() const
{
    context_.nativePrinter();
}

FiscalPrinterTable Tables::table(std::uint8_t number) const
{
    if (number == 0)
        throw BadCommandResultException(errc::OutOfRange);
    linkCheck();
    NativeFiscalPrinter& printer = context_.executor();
    PasswordHolder holder(printer, context_.adminPassword());
    std::lock_guard lock(mutex_);
    if (tables_.size() >= number && tables_[number - 1].loaded)
        return tables_[number - 1].table;
    const auto answer = zcheckedCommand(context_, [&] { return printer.tableStructure(number); });
    if (tables_.size() < number)
        tables_.resize(number);
    LazyTable& slot = tables_[number - 1];
    slot.table = {number, oxtools::Encodings::cp1251_to_utf8(answer.tableName), answer.fieldCount, answer.rowCount};
    slot.loaded = true;
    return slot.table;
}

const FiscalPrinterTableField& Tables::tableField(std::uint8_t table, std::uint8_t field) const
{
    linkCheck();
    NativeFiscalPrinter& printer = context_.executor();
    PasswordHolder holder(printer, context_.adminPassword());
    std::lock_guard lock(mutex_);
    this->table(table);
    const auto found = fields_.find(fieldKey(table, field));
    if (found != fields_.end())
        return found->second;
    const auto answer =
        zcheckedCommand(context_, [&] { return printer.executeCommand<TableFieldStructureCommand>(table, field); });
    FiscalPrinterTableField entry{table,           field,           oxtools::Encodings::cp1251_to_utf8(answer.fieldName),
                                  answer.fieldType, answer.fieldSize, answer.minValue,
                                  answer.maxValue};
    return fields_.emplace(fieldKey(table, field), std::move(entry)).first->second;
}

oxtools::cp1251_string Tables::readCell(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                        DeviceContext::ExecMode mode, std::uint32_t& number, bool& isNumber) const
{
    linkCheck();
    NativeFiscalPrinter& printer = context_.executor();
    PasswordHolder holder(printer, context_.passwordOf(mode));
    const FiscalPrinterTableField& structure = tableField(table, field);
    isNumber = structure.isNumber();
    const auto answer = zcheckedCommand(context_, [&] {
        return printer.executeCommand<ReadTableCommand>(table, row, field, std::uint32_t{structure.size}, isNumber);
    });
    number = answer.numberValue;
    return answer.stringValue;
}

template <>
std::string Tables::getTableFieldValue<std::string>(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                                    DeviceContext::ExecMode mode) const
{
    std::uint32_t number = 0;
    bool isNumber = false;
    const oxtools::cp1251_string text = readCell(table, row, field, mode, number, isNumber);
    return isNumber ? std::to_string(number) : oxtools::Encodings::cp1251_to_utf8(text);
}

template <>
unsigned long long Tables::getTableFieldValue<unsigned long long>(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                                                  DeviceContext::ExecMode mode) const
{
    std::uint32_t number = 0;
    bool isNumber = false;
    const oxtools::cp1251_string text = readCell(table, row, field, mode, number, isNumber);
    if (isNumber)
        return number;
    const auto parsed = parseNumber(oxtools::Encodings::cp1251_to_utf8(text));
    if (!parsed)
        throw Exception(errc::OutOfRange, "can't convert string to unsigned long");
    return *parsed;
}

void Tables::setTableFieldValue(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint64_t value,
                                DeviceContext::ExecMode mode) const
{
    linkCheck();
    NativeFiscalPrinter& printer = context_.executor();
    PasswordHolder holder(printer, context_.passwordOf(mode));
    const FiscalPrinterTableField& structure = tableField(table, field);
    if (!structure.isNumber()) {
        setTableFieldValue(table, row, field, oxtools::Encodings::utf8_to_cp1251(std::to_string(value)),
                           DeviceContext::ExecModeAdmin);
        return;
    }
    if ((structure.size == 1 && value >= 256) || (structure.size == 2 && value > 65535) || value > 4294967295ull)
        throw BadCommandResultException(errc::OutOfRange);
    zcheckedCommand(context_, [&] {
        return printer.executeCommand<WriteTableCommand>(table, row, field, static_cast<std::uint32_t>(value),
                                                         std::uint32_t{structure.size});
    });
}

void Tables::setTableFieldValue(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                const oxtools::cp1251_string& value, DeviceContext::ExecMode mode) const
{
    linkCheck();
    NativeFiscalPrinter& printer = context_.executor();
    PasswordHolder holder(printer, context_.passwordOf(mode));
    const FiscalPrinterTableField& structure = tableField(table, field);
    if (structure.isNumber()) {
        const auto parsed = parseNumber(oxtools::as_bytes(value));
        if (!parsed)
            throw BadCommandResultException(errc::OutOfRange);
        setTableFieldValue(table, row, field, *parsed, DeviceContext::ExecModeAdmin);
        return;
    }
    if (value.size() > structure.size)
        throw BadCommandResultException(errc::OutOfRange);
    zcheckedCommand(context_, [&] {
        return printer.executeCommand<WriteTableCommand>(table, row, field, value, std::uint32_t{structure.size});
    });
}

std::vector<FiscalPrinterTableField> Tables::getFsTableTagFields(FSTableField field) const
{
    DeviceProperties& properties = context_.properties();
    const std::uint8_t fsTable = properties.FsTableNmb;
    const bool single = properties.usesLongLinesOrKind1();
    std::vector<FiscalPrinterTableField> out{tableField(fsTable, static_cast<std::uint8_t>(field))};
    if (single)
        return out;
    std::uint8_t continuation = 0;
    switch (field) {
    case FSTableField::Text7: continuation = 17; break;
    case FSTableField::Text9: continuation = 18; break;
    case FSTableField::Text10: continuation = 19; break;
    case FSTableField::Text14: continuation = 20; break;
    default: break;
    }
    if (continuation)
        out.push_back(tableField(fsTable, continuation));
    return out;
}

std::string Tables::getFsTableTagValue(FSTableField field, DeviceContext::ExecMode mode) const
{
    std::string out;
    for (const auto& f : getFsTableTagFields(field))
        out += getTableFieldValue<std::string>(f.table, 1, f.field, mode);
    return out;
}

} // namespace oxdrv
