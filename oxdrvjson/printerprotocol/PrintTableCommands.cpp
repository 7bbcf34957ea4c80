#include "printerprotocol/PrintTableCommands.h"

#include "printerprotocol/DeviceContext.h"
#include "printerprotocol/DeviceProperties.h"

#include <algorithm>
#include <cctype>

namespace oxdrv {
namespace {

constexpr std::uint64_t kLongLinesFlag = std::uint64_t{1} << 23;

// Writes `size` bytes of a number, least significant first; bytes beyond the
// fourth are zero.
void writeNumber(ByteStream& stream, std::uint32_t value, std::uint32_t size)
{
    for (std::uint32_t i = 0; i < size; ++i)
        stream << static_cast<std::uint8_t>(i < 4 ? (value >> (8 * i)) & 0xFF : 0);
}

} // namespace

void PrintBasicLineWithFontCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << flags << font;
    std::size_t maximum = kDefaultMaxText;
    if (context && context->deviceContext) {
        const DeviceProperties& properties = context->deviceContext->properties();
        if (properties.flags & kLongLinesFlag) {
            const std::size_t m = properties.maxCmdLength > 255 ? properties.maxCmdLength : 254;
            maximum = m > stream.endPos ? m - stream.endPos : 0;
            if (maximum < kMinText)
                throw OutOfRangeException("min string size must be less then max string size");
        }
    }
    writeString(stream, text, kMinText, maximum);
}

void FeedDocumentCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << flags << lineCount;
}

void FinishDocumentCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << mode;
}

bool ReadFontParametrsCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.printWidth >> out.charWidth >> out.charHeight >> out.fontCount;
    return true;
}

void ReadFontParametrsCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << font;
}

void PrintBarcodeCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << barcode;
}

std::optional<std::uint64_t> PrintBarcodeCommand::numberFromText(const std::string& text)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < text.size() && i < 12; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return value;
}

Print2DBarcodeCommand::Print2DBarcodeCommand(std::uint32_t password, std::uint8_t barcodeType, std::uint16_t dataLength,
                                             std::uint8_t startBlockNumber, const std::uint8_t (&params)[5],
                                             std::uint8_t alignment)
    : PasswordCommand(0xDE, password), barcodeType(barcodeType), dataLength(dataLength),
      startBlockNumber(startBlockNumber), alignment(alignment)
{
    std::copy(std::begin(params), std::end(params), parameters);
}

void Print2DBarcodeCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << barcodeType << dataLength << startBlockNumber;
    for (std::uint8_t p : parameters)
        stream << p;
    stream << alignment;
}

bool Print2DBarcodeCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    if (answer.remaining() > 0)
        answer >> out.parameter1 >> out.parameter2 >> out.parameter3 >> out.parameter4 >> out.parameter5 >> out.width >>
            out.height;
    return true;
}

bool UploadDataCommand::doCheckOwnArguments(const ExecutionContext*) const
{
    return data.size() <= kBlockSize && static_cast<std::int8_t>(blockNumber) >= 0;
}

void UploadDataCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << static_cast<std::uint8_t>(dataType) << blockNumber << oxtools::ConstBuffer{data.data(), data.size()};
}

void LoadGraphics512Command::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << lineLength << firstLineNumber << lineCount << static_cast<std::uint8_t>(bufferType)
           << oxtools::ConstBuffer{data.data(), data.size()};
}

void PrintGraphics512Command::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << firstLineNumber << lastLineNumber << vertScale << horizScale << flags;
}

void ReadTableCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << table << row << field;
}

void ReadTableCommand::parseResults(ByteStream& answer, Fields& out) const
{
    out.isString = !isNumber;
    out.fieldSize = fieldSize;
    if (!BaseResponse::fillFields(answer, code, out))
        return;
    if (!isNumber) {
        for (std::uint32_t i = 0; i < fieldSize && answer.remaining() > 0; ++i) {
            std::uint8_t c = 0;
            answer >> c;
            if (c == 0)
                break;
            out.stringValue.push_back(static_cast<char>(c));
        }
        return;
    }
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < fieldSize; ++i) {
        std::uint8_t b = 0;
        answer >> b;
        if (i < 4)
            value |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    out.numberValue = value;
}

void WriteTableCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << table << row << field;
    if (isNumber)
        writeNumber(stream, numberValue, fieldSize);
    else
        writeString(stream, stringValue, fieldSize, fieldSize);
}

bool WriteTableCommand::secretRange(std::size_t& offset, std::size_t& length) const
{
    PasswordCommand::secretRange(offset, length);
    if (table == kPasswordTable && field == kPasswordField)
        length += 4 + fieldSize; // table, row, field, then the value
    return true;
}

bool TableStructureCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readField(answer, out.tableName, 40);
    answer >> out.rowCount >> out.fieldCount;
    return true;
}

void TableStructureCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << table;
}

bool TableFieldStructureCommand::Fields::fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    readField(answer, out.fieldName, 40);
    answer >> out.fieldType >> out.fieldSize;
    if (out.fieldType == 1)
        return true;
    const auto readSized = [&](std::uint64_t& value) {
        value = 0;
        for (std::uint8_t i = 0; i < out.fieldSize; ++i) {
            std::uint8_t b = 0;
            answer >> b;
            value |= static_cast<std::uint64_t>(b) << (8 * i);
        }
    };
    if (out.fieldSize == 1 || out.fieldSize == 2 || out.fieldSize == 4) {
        readSized(out.minValue);
        readSized(out.maxValue);
    }
    return true;
}

void TableFieldStructureCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    PasswordCommand::doFillStream(stream, context);
    stream << table << field;
}

} // namespace oxdrv
