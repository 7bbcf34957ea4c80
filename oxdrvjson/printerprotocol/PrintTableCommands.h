#pragma once
// Commands that print (lines in a font, feed, end of a document, barcodes,
// raster graphics), upload data blocks, read font metrics, and read and write
// the register's settings tables and their structure.

#include "io/Encodings.h"
#include "printerprotocol/BaseCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace oxdrv {

class PrintBasicLineWithFontCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    static constexpr std::size_t kMinText = 40;
    static constexpr std::size_t kDefaultMaxText = 64;
    PrintBasicLineWithFontCommand(std::uint32_t password, std::uint8_t flags, std::uint8_t font, oxtools::cp1251_string text)
        : PasswordCommand(0x2F, password), flags(flags), font(font), text(std::move(text))
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t flags;
    std::uint8_t font;
    oxtools::cp1251_string text;
};

class FeedDocumentCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    FeedDocumentCommand(std::uint32_t password, std::uint8_t flags, std::uint8_t lineCount)
        : PasswordCommand(0x29, password), flags(flags), lineCount(lineCount)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t flags;
    std::uint8_t lineCount;
};

class FinishDocumentCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    FinishDocumentCommand(std::uint32_t password, std::uint8_t mode) : PasswordCommand(0x53, password), mode(mode) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t mode;
};

using ContinuePrintCommand = TemplatePasswordCommand<0xB0, BaseOperatorNumberResponse>;

class ReadFontParametrsCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        std::uint16_t printWidth = 0;
        std::uint8_t charWidth = 0;
        std::uint8_t charHeight = 0;
        std::uint8_t fontCount = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    ReadFontParametrsCommand(std::uint32_t password, std::uint8_t font) : PasswordCommand(0x26, password), font(font) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t font;
};

class PrintBarcodeCommand : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    PrintBarcodeCommand(std::uint32_t password, std::uint64_t barcode) : PasswordCommand(0xC2, password), barcode(barcode) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    // The number formed by the leading digits of a barcode text, twelve at
    // most (an EAN-13 code without its check digit); none for a text that
    // does not begin with a digit (a sign, a blank, nothing), which would
    // otherwise print a code no one gave.
    static std::optional<std::uint64_t> numberFromText(const std::string& text);
    uint40_le barcode;
};

class Print2DBarcodeCommand : public PasswordCommand {
public:
    struct Fields : BaseOperatorNumberResponse {
        std::uint8_t parameter1 = 0, parameter2 = 0, parameter3 = 0, parameter4 = 0, parameter5 = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    Print2DBarcodeCommand(std::uint32_t password, std::uint8_t barcodeType, std::uint16_t dataLength,
                          std::uint8_t startBlockNumber, const std::uint8_t (&parameters)[5], std::uint8_t alignment);
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t barcodeType;
    std::uint16_t dataLength;
    std::uint8_t startBlockNumber;
    std::uint8_t parameters[5];
    std::uint8_t alignment;
};

enum class UploadDataType : std::uint8_t { Barcode2D = 0, Tlv = 1 };

class UploadDataCommand : public TemplatePasswordCommand<0xDD, BaseOperatorNumberResponse> {
public:
    static constexpr std::size_t kBlockSize = 64;
    UploadDataCommand(std::uint32_t password, UploadDataType dataType, std::uint8_t blockNumber, std::vector<std::uint8_t> data)
        : TemplatePasswordCommand(password), dataType(dataType), blockNumber(blockNumber), data(std::move(data))
    {
    }
    bool doCheckOwnArguments(const ExecutionContext* context) const override;
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    UploadDataType dataType;
    std::uint8_t blockNumber;
    std::vector<std::uint8_t> data;
};

enum class GraphicsBufferType : std::uint8_t { Buffer0 = 0, Buffer1 = 1 };

class LoadGraphics512Command : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    LoadGraphics512Command(std::uint32_t password, std::uint8_t lineLength, std::uint16_t firstLineNumber,
                           std::uint16_t lineCount, GraphicsBufferType bufferType, std::vector<std::uint8_t> data)
        : PasswordCommand(0x4E, password), lineLength(lineLength), firstLineNumber(firstLineNumber), lineCount(lineCount),
          bufferType(bufferType), data(std::move(data))
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t lineLength;
    std::uint16_t firstLineNumber;
    std::uint16_t lineCount;
    GraphicsBufferType bufferType;
    std::vector<std::uint8_t> data;
};

class PrintGraphics512Command : public PasswordCommand {
public:
    using Fields = BaseOperatorNumberResponse;
    PrintGraphics512Command(std::uint32_t password, std::uint16_t firstLineNumber, std::uint16_t lastLineNumber,
                            std::uint8_t vertScale, std::uint8_t horizScale, std::uint8_t flags)
        : PasswordCommand(0x4D, password), firstLineNumber(firstLineNumber), lastLineNumber(lastLineNumber),
          vertScale(vertScale), horizScale(horizScale), flags(flags)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint16_t firstLineNumber;
    std::uint16_t lastLineNumber;
    std::uint8_t vertScale;
    std::uint8_t horizScale;
    std::uint8_t flags;
};

// The users' table: field 1 of each row is the user's password.
constexpr std::uint8_t kPasswordTable = 2;
constexpr std::uint8_t kPasswordField = 1;

class ReadTableCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        oxtools::cp1251_string stringValue;
        std::uint32_t numberValue = 0;
        bool isString = false;
        std::uint32_t fieldSize = 0;
    };
    ReadTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                     std::uint32_t fieldSize, bool isNumber)
        : PasswordCommand(0x1F, password), table(table), row(row), field(field), fieldSize(fieldSize), isNumber(isNumber)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    void parseResults(ByteStream& answer, Fields& out) const;
    bool answerIsSecret() const override { return table == kPasswordTable && field == kPasswordField; }
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
    std::uint32_t fieldSize;
    bool isNumber;
};

class WriteTableCommand : public PasswordCommand {
public:
    using Fields = BaseResponse;
    // A number cell.
    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                      std::uint32_t numberValue, std::uint32_t fieldSize)
        : PasswordCommand(0x1E, password), isNumber(1), table(table), row(row), field(field), numberValue(numberValue),
          fieldSize(fieldSize)
    {
    }
    // A text cell (cut to and padded to the field's size).
    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                      oxtools::cp1251_string stringValue, std::uint32_t fieldSize)
        : PasswordCommand(0x1E, password), isNumber(0), table(table), row(row), field(field),
          stringValue(std::move(stringValue)), fieldSize(fieldSize)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    // A write of a user's password hides the value as well as the command's password.
    bool secretRange(std::size_t& offset, std::size_t& length) const override;
    std::uint8_t isNumber;
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
    oxtools::cp1251_string stringValue;
    std::uint32_t numberValue = 0;
    std::uint32_t fieldSize;
};

class TableStructureCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        oxtools::cp1251_string tableName;
        std::uint16_t rowCount = 0;
        std::uint8_t fieldCount = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    TableStructureCommand(std::uint32_t password, std::uint8_t table) : PasswordCommand(0x2D, password), table(table) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t table;
};

class TableFieldStructureCommand : public PasswordCommand {
public:
    struct Fields : BaseResponse {
        oxtools::cp1251_string fieldName;
        std::uint8_t fieldType = 0;
        std::uint8_t fieldSize = 0;
        std::uint64_t minValue = 0;
        std::uint64_t maxValue = 0;
        static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, Fields& out);
    };
    TableFieldStructureCommand(std::uint32_t password, std::uint8_t table, std::uint8_t field)
        : PasswordCommand(0x2E, password), table(table), field(field)
    {
    }
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    std::uint8_t table;
    std::uint8_t field;
};

} // namespace oxdrv
