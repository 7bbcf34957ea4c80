// Printing: lines in a font (cut to the paper's width when asked), font
// metrics, feed, continuing and finishing documents, linear and
// two-dimensional barcodes, raster graphics; the hexadecimal twins of the
// barcode and graphics data.
#include "classic/ClassicImpl.h"

#include "classic/TypeInRange.h"
#include "printerprotocol/PrintTableCommands.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>

namespace kkt_driver {

using Impl = classic_interface::Impl;
using oxdrv::tlv::Bytes;

// Only the wrapped path cuts the text to the paper. Without WrapStrings the whole string goes out
// as a single line command, and the CarryStrings bit from printingFlags is then the only wrapping
// hint sent with it.
void Impl::PrintStringWithFont()
{
    if (WrapStrings.get()) {
        doPrintStringWithWrap(oxdrv::byteInRange(FontType, "FontType"));
        return;
    }
    const std::uint8_t flags = printingFlags();
    link();
    const std::uint8_t font = oxdrv::byteInRange(FontType, "FontType");
    const auto a = link().printLine(flags, font, StringForPrinting.get());
    checkResult(a);
    OperatorNumber.set(a.operatorNumber);
}

// Prints StringForPrinting as consecutive pieces of at most width characters, one printLine per
// piece. With a width of 32, a text of 70 characters goes out as 32, 32 and 6. An error in the
// middle stops the loop, and the pieces already sent stay printed.
void Impl::doPrintStringWithWrap(int font)
{
    const oxdrv::DeviceProperties& p = device->properties();
    // Models with long lines or of kind 1 keep this limit of 255, and their font number is not
    // compared with the font list.
    std::size_t width = 255;
    if (!p.usesLongLinesOrKind1()) {
        // Fonts are numbered from 1 while the list starts at 0, so font 1 reads p.fonts[0]. The
        // check has to come before the index is formed.
        if (font < 1 || static_cast<std::size_t>(font) > p.fonts.size())
            throw std::out_of_range("the model has no font " + std::to_string(font));
        const oxdrv::FontInfo& f = p.fonts[static_cast<std::size_t>(font - 1)];
        // Whole characters per line: a print width of 384 dots with characters 12 dots wide gives
        // 32. A character width of 0 gives 0 instead of a division by zero, and that 0 is dealt
        // with below.
        width = f.charWidth == 0 ? 0 : static_cast<std::uint8_t>(f.printWidth / f.charWidth);
    }
    bool converted = true;
    // The cut is made on the CP1251 text because there one character is one byte. Cutting the
    // UTF-8 string could split a Cyrillic letter between two lines.
    oxtools::cp1251_string text = oxtools::Encodings::utf8_to_cp1251(StringForPrinting.get(), &converted);
    // A text that cannot be converted becomes empty, so the loop below does not run and no line is
    // sent.
    if (!converted)
        text.clear();
    logger->debug("{} max width for font {} is {}", "doPrintStringWithWrap", font, width);
    // A width of 0 would never shorten the text: it goes out in one piece.
    if (width == 0)
        width = text.size();
    // Read once before the loop, so all pieces of one text carry the same flags.
    const std::uint8_t flags = printingFlags();
    while (!text.empty()) {
        link();
        const auto a = link().printLine(flags, static_cast<std::uint8_t>(font), text.substr(0, width));
        checkResult(a);
        OperatorNumber.set(a.operatorNumber);
        // Leaves before the erase when this was the last piece. A text of exactly width characters
        // therefore takes one command and is not followed by an empty line.
        if (text.size() <= width)
            break;
        text.erase(0, width);
    }
}

// FontType selects the font to ask about. The reply comes from the register itself, whereas
// doPrintStringWithWrap takes its widths from the device properties.
void Impl::GetFontMetrics()
{
    link();
    const auto a = run<oxdrv::ReadFontParametrsCommand>(oxdrv::byteInRange(FontType, "FontType"));
    PrintWidth.set(a.printWidth);
    CharWidth.set(a.charWidth);
    CharHeight.set(a.charHeight);
    FontCount.set(a.fontCount);
}

void Impl::FeedDocument()
{
    const std::uint8_t flags = printingFlags();
    link();
    OperatorNumber.set(
        run<oxdrv::FeedDocumentCommand>(flags, oxdrv::byteInRange(StringQuantity, "StringQuantity")).operatorNumber);
}

// Sends the same command that WaitForPrinting issues by itself when the register reports submode
// 3.
void Impl::ContinuePrint()
{
    OperatorNumber.set(run<oxdrv::ContinuePrintCommand>().operatorNumber);
}

void Impl::FinishDocument()
{
    link();
    // Keeps the low byte and reports no range error, unlike the byteInRange properties: 257 is
    // sent as 1 and -1 as 255.
    const auto mode = static_cast<std::uint8_t>(static_cast<std::int32_t>(FinishDocumentMode.get()) & 0xFF);
    OperatorNumber.set(run<oxdrv::FinishDocumentCommand>(mode).operatorNumber);
}

// The text must start with a digit once its leading blanks are skipped, otherwise invalid_argument
// is thrown and no barcode command is sent.
void Impl::PrintBarCode()
{
    link();
    // The first twelve characters, read after their leading blanks.
    const std::string text = BarCode.get().substr(0, 12);
    // The cut to twelve comes before the blanks are skipped, so blanks use up places: two blanks
    // followed by 4601234567890 leave 4601234567. The lambda takes an unsigned char because
    // std::isspace is undefined for negative values, which CP1251 or UTF-8 bytes can be in a
    // signed char.
    const auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const std::optional<std::uint64_t> number = oxdrv::PrintBarcodeCommand::numberFromText(std::string(first, text.end()));
    if (!number)
        throw std::invalid_argument("the barcode does not begin with a digit");
    OperatorNumber.set(run<oxdrv::PrintBarcodeCommand>(*number).operatorNumber);
}

// Prints data already held by the register. BarcodeStartBlockNumber and BarcodeDataLength say
// where it lies and how long it is, so the upload must come first; LoadAndPrint2DBarcode does both
// steps.
void Impl::Print2DBarcode()
{
    std::uint8_t type = oxdrv::byteInRange(BarcodeType, "BarcodeType");
    // Delayed printing travels as a bit of the type byte here, not through printingFlags: type 3
    // becomes 0x43.
    if (DelayedPrint.get())
        type |= 0x40;
    const int alignment = BarcodeAlignment.get();
    // Left is 0 and right is 2; every other value of BarcodeAlignment is sent as 1.
    const std::uint8_t alignmentByte = alignment == baLeft ? 0 : alignment == baRight ? 2 : 1;
    link();
    const std::uint16_t length = oxdrv::wordInRange(BarcodeDataLength, "BarcodeDataLength");
    const std::uint8_t start = oxdrv::byteInRange(BarcodeStartBlockNumber, "BarcodeStartBlockNumber");
    const std::uint8_t parameters[5] = {
        oxdrv::byteInRange(BarcodeParameter1, "BarcodeParameter1"), oxdrv::byteInRange(BarcodeParameter2, "BarcodeParameter2"),
        oxdrv::byteInRange(BarcodeParameter3, "BarcodeParameter3"), oxdrv::byteInRange(BarcodeParameter4, "BarcodeParameter4"),
        oxdrv::byteInRange(BarcodeParameter5, "BarcodeParameter5")};
    OperatorNumber.set(run<oxdrv::Print2DBarcodeCommand>(type, length, start, parameters, alignmentByte).operatorNumber);
}

// Uploads BarCode in pieces of kBlockSize under rising block numbers, then prints it through
// Print2DBarcode. Two and a half blocks of data with BlockNumber 3 go to blocks 3, 4 and 5, the
// last one half filled. Empty data uploads nothing, but the print command still follows, with
// length 0.
void Impl::LoadAndPrint2DBarcode()
{
    const std::string& data = BarCode.get();
    const int first = BlockNumber.get();
    int block = first;
    for (std::size_t offset = 0; offset < data.size(); offset += oxdrv::UploadDataCommand::kBlockSize, ++block) {
        link();
        // Checked block by block, so an upload that starts at 254 and needs three blocks sends 254
        // and 255 and then fails on 256, before anything is printed.
        const auto number = oxdrv::to_TypeInRange<std::uint8_t, int, 0, 255>(block, "blockNumber");
        // The last piece may be shorter than a block. The minimum keeps the end iterator inside
        // the string.
        const std::size_t n = std::min(oxdrv::UploadDataCommand::kBlockSize, data.size() - offset);
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(offset);
        const auto a = run<oxdrv::UploadDataCommand>(oxdrv::UploadDataType::Barcode2D, number,
                                                     Bytes(begin, begin + static_cast<std::ptrdiff_t>(n)));
        OperatorNumber.set(a.operatorNumber);
    }
    // The print reads the data from the block the upload began with.
    TypeHolder<oxdrv::Property<std::int32_t>> lengthHolder(BarcodeDataLength);
    // Both holders are created before the two properties are overwritten. Print2DBarcode takes its
    // input only from properties, so the values have to be passed through them.
    TypeHolder<oxdrv::Property<std::int32_t>> startHolder(BarcodeStartBlockNumber);
    BarcodeDataLength.set(static_cast<std::int32_t>(data.size()));
    BarcodeStartBlockNumber.set(first);
    Print2DBarcode();
}

// Checks the arguments against the limits of the chosen buffer before contacting the register,
// then sends LineData as count lines of length bytes each.
void Impl::LoadGraphics512()
{
    const int buffer = GraphBufferType.get();
    if (buffer != 0 && buffer != 1)
        invalidArg("GraphBufferType");
    // Buffer 0 takes lines of up to 40 bytes and 1200 lines, buffer 1 lines of up to 64 bytes and
    // 600 lines.
    const int maxLength = buffer == 0 ? 40 : 64;
    const int maxLines = buffer == 0 ? 1200 : 600;
    const int length = LineLength.get();
    if (length < 1 || length > maxLength)
        invalidArg("LineLength");
    const int first = FirstLineNumber.get();
    if (first < 1 || first > maxLines)
        invalidArg("FirstLineNumber");
    const int count = LineNumber.get();
    // A count of 0 passes, and then LineData may be empty as well.
    if (count < 0 || count > maxLines)
        invalidArg("LineNumber");
    const std::string& data = LineData.get();
    // LineData must hold at least length times count bytes: 10 lines of 40 bytes need 400. Longer
    // data is accepted and handed to the command whole.
    if (data.size() < static_cast<std::size_t>(length) * static_cast<std::size_t>(count))
        invalidArg("LineData");
    link();
    const auto a = run<oxdrv::LoadGraphics512Command>(
        oxdrv::byteInRange(LineLength, "LineLength"), oxdrv::wordInRange(FirstLineNumber, "FirstLineNumber"),
        oxdrv::wordInRange(LineNumber, "LineNumber"),
        static_cast<oxdrv::GraphicsBufferType>(oxdrv::byteInRange(GraphBufferType, "GraphBufferType")),
        Bytes(data.begin(), data.end()));
    OperatorNumber.set(a.operatorNumber);
}

void Impl::PrintGraphics512()
{
    link();
    const std::uint16_t first = oxdrv::wordInRange(FirstLineNumber, "FirstLineNumber");
    const std::uint16_t last = oxdrv::wordInRange(LastLineNumber, "LastLineNumber");
    const std::uint8_t vertical = oxdrv::byteInRange(VertScale, "VertScale");
    // The horizontal scale is limited to 0 to 6, while the vertical one may be any byte.
    const auto horizontal = oxdrv::to_TypeInRange<std::uint8_t, std::int32_t, 0, 6>(HorizScale.get(), "HorizScale");
    OperatorNumber.set(
        run<oxdrv::PrintGraphics512Command>(first, last, vertical, horizontal, printingFlags()).operatorNumber);
}

// Refreshes BarcodeHex with every change, so the raw and hexadecimal forms agree as long as the
// barcode is changed through this setter.
void Impl::Set_BarCode(const std::string& value)
{
    BarCode.assign(value);
    BarcodeHex.set(oxtools::Encodings::data_to_hex(value, {false, true}));
}

// Works in the opposite direction to Set_BarCode: the hexadecimal text is the input and LineData,
// which LoadGraphics512 reads, is derived from it.
void Impl::Set_LineDataHex(const std::string& value)
{
    LineDataHex.assign(value);
    const auto bytes = oxtools::Encodings::hex_to_data(value);
    // Built from an iterator range, so zero bytes inside the picture are kept and do not end the
    // string.
    LineData.set(std::string(bytes.begin(), bytes.end()));
}

} // namespace kkt_driver
