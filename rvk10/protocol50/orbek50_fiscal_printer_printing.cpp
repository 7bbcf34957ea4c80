// Printing on the protocol 5.0 device: text lines, the device's cliche, barcodes (QR codes by
// the device's own generator, the others drawn by the driver) and pictures as bit lines.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cwchar>
#include <memory>

#include "librvk10_constants.h"
#include "fiscal_printer/receipt/item_script.h"
#include "protocol50/orbek50_fields.h"
#include "transports/barcode.h"
#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The fallback stands in for an absent parameter, not for a zero one: a property given as 0 comes
// through as 0.
int integerOr(const Utils::Property *property, int fallback)
{
    return property ? static_cast<int>(property->asInteger()) : fallback;
}

bool flagOr(const Utils::Property *property, bool fallback)
{
    return property ? property->asBool() : fallback;
}

// The defer value of texts that follow the buffered receipt positions.
const int DEFER_AFTER_POSITIONS = 10;

}

// Takes one byte per pixel, where any non-zero value is a set dot, and packs eight pixels into a
// byte with the leftmost in the high bit. A row of 10 pixels gives (10 + 7) / 8 = 2 bytes, and
// pixel 9 sets 0x80 >> 1 = 0x40 in the second one. The OR needs the new buffer to start zeroed;
// the unused low bits of the last byte then stay 0.
Utils::CmdBuf Orbek50FiscalPrinter::convertPictureLineToBuff(const Utils::CmdBuf &pixels)
{
    Utils::CmdBuf bits((static_cast<int>(pixels.size()) + 7) / 8);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[static_cast<int>(i)])
            bits[static_cast<int>(i / 8)] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return bits;
}

// Sends one ready line, already cut to the paper width by the caller. An empty text becomes a
// single space, so the text field of the command is not empty.
void Orbek50FiscalPrinter::doPrintText(const std::wstring &text, int attributes, bool storeInJournal)
{
    const std::string bytes =
        Utils::Encodings::to_char(text.empty() ? std::wstring(L" ") : text, Utils::Encodings::CP866);
    queryFiscal('P', 'A',
                {Orbek50Fields::decimal(attributes), Orbek50Fields::text(bytes), Orbek50Fields::text("1"),
                 Orbek50Fields::text(storeInJournal ? "1" : "0")});
}

// The text is cut to 256 wide characters before the conversion to CP866. It goes out as a single
// command, without the splitting, font and alignment handling that ordinary texts get.
void Orbek50FiscalPrinter::doPrintFormatText(const std::wstring &text)
{
    const std::string bytes = Utils::Encodings::to_char(text.substr(0, 256), Utils::Encodings::CP866);
    queryFiscal('P', 'F', {Orbek50Fields::text(bytes)});
}

// Splits the text into lines that fit the paper and sends each as its own command. An exception
// from one line ends the loop, and the lines sent before it are not taken back.
void Orbek50FiscalPrinter::doPrintText(const Receipt::ItemText &item)
{
    // A negative font means that none was chosen, so the default one is used. It has to be settled
    // first, because the number of characters in a line depends on the font.
    const int font = item.getFont() < 0 ? getDefaultFont() : item.getFont();
    int characters = getPaperInfo(font).second;
    if (item.isDoubleWidth())
        characters /= 2;
    // Font and size flags share one number: the font in the low bits, 64 for double height, 128
    // for double width. Font 3 with both flags gives 195. A font of 64 or more would run into the
    // flags.
    const int attributes = font + (item.isDoubleHeight() ? 64 : 0) + (item.isDoubleWidth() ? 128 : 0);
    for (const std::wstring &line :
         Utils::StringUtils::splitByLength(item.getText(), characters, item.getAlignment(), item.getWrap()))
        doPrintText(line, attributes, item.isStoreInJournal());
}

// Either prints the text at once or puts it in one of the queues that the defer value selects. The
// overlay queue is used up by the next printBarcode call.
void Orbek50FiscalPrinter::printText(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *textParameter = optionalInput(input, LIBRVK_PARAM_TEXT);
    std::wstring text = textParameter ? textParameter->asString() : std::wstring();
    if (text.empty())
        text = L" ";
    // Formatted text leaves here at once, so alignment, wrap, font, journal and defer parameters
    // have no effect on it.
    if (flagOr(optionalInput(input, LIBRVK_PARAM_FORMAT_TEXT), false)) {
        doPrintFormatText(text);
        return;
    }
    const int alignment = integerOr(optionalInput(input, LIBRVK_PARAM_ALIGNMENT), LIBRVK_ALIGNMENT_LEFT);
    const int wrap = integerOr(optionalInput(input, LIBRVK_PARAM_TEXT_WRAP), LIBRVK_TW_NONE);
    // Both numbers are cast to enumerations below, so values outside 0 to 2 have to be refused
    // before that.
    if (alignment < 0 || alignment > 2 || wrap < 0 || wrap > 2)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_ALIGNMENT, std::wstring());
    const Utils::Property *fontParameter = optionalInput(input, LIBRVK_PARAM_FONT);
    Receipt::ItemText item;
    item.setText(text);
    item.setDoubleWidth(flagOr(optionalInput(input, LIBRVK_PARAM_FONT_DOUBLE_WIDTH), false));
    item.setDoubleHeight(flagOr(optionalInput(input, LIBRVK_PARAM_FONT_DOUBLE_HEIGHT), false));
    // The remainder keeps a given font clear of the size flags 64 and 128: font 18 becomes 2. The
    // value -1 stands for an absent parameter and is resolved when the text is printed.
    item.setFont(fontParameter ? static_cast<int>(fontParameter->asInteger() % 16) : -1);
    item.setAlignment(static_cast<librvk_alignment>(alignment));
    item.setWrap(static_cast<librvk_text_wrap>(wrap));
    // Unless the caller says otherwise, a text is stored in the journal when currentReceiptType is
    // non-zero.
    item.setStoreInJournal(flagOr(optionalInput(input, LIBRVK_PARAM_STORE_IN_JOURNAL), currentReceiptType != 0));

    const int defer = integerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE);
    // These three queues override even an explicit request to store the text in the journal.
    if (defer == LIBRVK_DEFER_PRE || defer == LIBRVK_DEFER_POST || defer == LIBRVK_DEFER_OVERLAY)
        item.setStoreInJournal(false);
    // Waiting for the positions makes sense when they are buffered. With MergeReceiptItems at 0 a
    // text with the defer value 10 is therefore printed at once, like one without a defer.
    if (defer == LIBRVK_DEFER_NONE || (defer == DEFER_AFTER_POSITIONS && settings().MergeReceiptItems == 0))
        doPrintText(item);
    else if (defer == LIBRVK_DEFER_PRE)
        preDocumentItems.push_back(std::make_unique<Receipt::ItemText>(item));
    else if (defer == LIBRVK_DEFER_POST)
        postDocumentItems.push_back(std::make_unique<Receipt::ItemText>(item));
    else if (defer == LIBRVK_DEFER_OVERLAY)
        overlayItems.push_back(item);
    else if (defer == DEFER_AFTER_POSITIONS)
        afterPositionsItems.push_back(std::make_unique<Receipt::ItemText>(item));
}

// A feed is a printed line holding one space, with attributes 0 and kept out of the journal.
void Orbek50FiscalPrinter::lineFeed(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doPrintText(L" ", 0, false);
}

void Orbek50FiscalPrinter::doPrintCliche(int part)
{
    queryFiscal('P', 'E', {Orbek50Fields::decimal(part)});
}

// Probes the slots from 0 upwards. Since numbering starts at 0, the number of the first refused
// slot is also the count: a refusal at slot 20 means 20 slots, 0 to 19. Errors other than the bad
// command one go to the caller, so a lost connection is not mistaken for the end of the array.
int Orbek50FiscalPrinter::doClichePicturesCount()
{
    // The first slot the device refuses as a bad command ends the array.
    for (int slot = 0; slot < 32; ++slot) {
        try {
            queryFiscal('C', '3', {Orbek50Fields::text("1"), Orbek50Fields::decimal(slot)});
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                return slot;
            throw;
        }
    }
    // Reached when all 32 probes were answered. The end of the array was not found, so an error is
    // raised instead of returning 32 as the count.
    throw Utils::Exception(LIBRVK_ERROR_NO_MEMORY, L"Не удалось определить размер массива картинок клише");
}

// Returns the lowest free slot. When the array ends before a free one is found, the refused slot
// number goes into the error text as the number of occupied slots.
int Orbek50FiscalPrinter::firstFreePictureSlot()
{
    // A slot without a picture reports the margin 65535; the first slot the device refuses as
    // a bad command ends the array.
    for (int slot = 0; slot < 32; ++slot) {
        Fields head;
        try {
            head = queryFiscal('C', '3', {Orbek50Fields::text("1"), Orbek50Fields::decimal(slot)});
        } catch (const Utils::Exception &error) {
            if (error.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw;
            throw Utils::Exception(LIBRVK_ERROR_NO_MEMORY,
                                   Utils::StringUtils::format(L"Все ячейки картинок ККТ заняты (%d)", slot));
        }
        if (Orbek50Fields::unsignedAt(head, 0) == 65535)
            return slot;
    }
    throw Utils::Exception(LIBRVK_ERROR_NO_MEMORY, L"Не удалось определить размер массива картинок клише");
}

void Orbek50FiscalPrinter::printCliche(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doPrintCliche(1);
    doPrintCliche(2);
}

// The buffer may hold several packed rows one after another. The width is sent in pixels because
// the packed size does not tell it: a row of 2 bytes may be 9 to 16 pixels wide.
void Orbek50FiscalPrinter::doPrintPictureLine(const Utils::CmdBuf &bits, int repeat, int offset, int width)
{
    try {
        queryFiscal('P', 'B',
                    {Orbek50Fields::decimal(offset), Orbek50Fields::decimal(repeat), bits, Orbek50Fields::decimal(width)},
                    0, -1, 0, true);
    } catch (const Utils::Exception &error) {
        // A command refused for its length is reported to the caller as a picture that is too big;
        // other errors pass unchanged.
        if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_LENGTH)
            throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
        throw;
    }
}

// Gathers whole rows into commands of up to 800 bytes. An image 200 pixels wide takes 25 bytes a
// row, so 32 rows fill a command exactly and the 33rd starts the next one.
void Orbek50FiscalPrinter::doPrintPicture(const Utils::Graphic::Image &image, int offset)
{
    Utils::CmdBuf buffer;
    for (unsigned long row = 0; row < image.height(); ++row) {
        const Utils::CmdBuf line = convertPictureLineToBuff(image.getLine(static_cast<int>(row)));
        // The check for an empty buffer lets a single row longer than 800 bytes go out alone, and
        // keeps an empty command from being sent before it.
        if (!buffer.empty() && buffer.size() + line.size() > 800) {
            doPrintPictureLine(buffer, 1, offset, static_cast<int>(image.width()));
            buffer.clear();
        }
        buffer.append(line);
    }
    // Sends the rows left after the last full command; an image without rows sends nothing.
    if (!buffer.empty())
        doPrintPictureLine(buffer, 1, offset, static_cast<int>(image.width()));
}

void Orbek50FiscalPrinter::doPrintLinearBarcodePicture(const Utils::Graphic::Image &image, int offset)
{
    // Runs of equal rows go as one row and a repeat count.
    const int width = static_cast<int>(image.width());
    Utils::CmdBuf previous;
    int repeat = 0;
    for (unsigned long row = 0; row < image.height(); ++row) {
        const Utils::CmdBuf line = convertPictureLineToBuff(image.getLine(static_cast<int>(row)));
        // A repeat of 0 means that no row is held yet, so the first row is not compared with the
        // empty buffer. The held row is sent when a different one arrives, and the last run after
        // the loop.
        if (repeat > 0 && line.buffer() == previous.buffer()) {
            ++repeat;
            continue;
        }
        if (repeat > 0)
            doPrintPictureLine(previous, repeat, offset, width);
        previous = line;
        repeat = 1;
    }
    if (repeat > 0)
        doPrintPictureLine(previous, repeat, offset, width);
}

// Prints a QR code by the device's own generator. For any other type it throws
// LIBRVK_ERROR_NOT_SUPPORTED, which doPrintBarcode takes as the signal to draw the barcode itself.
void Orbek50FiscalPrinter::doPrintHardwareBarcode(const std::wstring &data, int type, int correction, int version,
                                                  int scale, int alignment, bool storeInJournal)
{
    if (type != LIBRVK_BT_QR)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    version = version <= 0 ? 1 : (version > 40 ? 40 : version);
    scale = scale <= 0 ? 1 : scale;
    // Corrections up to 1 give 0 and larger ones drop by one, so 2 gives 1. Anything above
    // LIBRVK_BC_3 is lowered to it first.
    const int capped = correction > LIBRVK_BC_3 ? LIBRVK_BC_3 : correction;
    const int deviceCorrection = capped <= 1 ? 0 : capped - 1;
    queryFiscal('P', 'D',
                {Orbek50Fields::decimal(version), Orbek50Fields::text("2"), Orbek50Fields::decimal(deviceCorrection),
                 Orbek50Fields::decimal(scale), Orbek50Fields::decimal(alignment),
                 Orbek50Fields::text(Utils::Encodings::to_char(data, Utils::Encodings::UTF8)),
                 Orbek50Fields::text(storeInJournal ? "1" : "0")});
}

void Orbek50FiscalPrinter::printBarcode(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring text = requiredInput(input, LIBRVK_PARAM_BARCODE).asString();
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_BARCODE_TYPE).asInteger());
    const int alignment = integerOr(optionalInput(input, LIBRVK_PARAM_ALIGNMENT), LIBRVK_ALIGNMENT_LEFT);
    if (alignment < 0 || alignment > 2)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_ALIGNMENT, std::wstring());
    int scale = integerOr(optionalInput(input, LIBRVK_PARAM_SCALE), 1);
    if (scale < 2)
        scale = 1;
    int correction = integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_CORRECTION), LIBRVK_BC_DEFAULT);
    if (correction > 8)
        correction = LIBRVK_BC_8;
    Receipt::ItemBarcode item;
    item.setBarcode(text);
    item.setBarcodeType(static_cast<librvk_barcode_type>(type));
    item.setAlignment(static_cast<librvk_alignment>(alignment));
    item.setScale(scale);
    item.setLeftMargin(integerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0));
    item.setIsPrintText(flagOr(optionalInput(input, LIBRVK_PARAM_BARCODE_PRINT_TEXT), false));
    item.setInvert(flagOr(optionalInput(input, LIBRVK_PARAM_BARCODE_INVERT), false));
    item.setHeight(integerOr(optionalInput(input, LIBRVK_PARAM_HEIGHT), 30));
    item.setCorrection(correction);
    item.setVersion(integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_VERSION), 0));
    item.setColumns(integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_COLUMNS), 1));
    item.setStoreInJournal(flagOr(optionalInput(input, LIBRVK_PARAM_STORE_IN_JOURNAL), currentReceiptType != 0));
    const int defer = integerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE);
    // Waiting overlay texts claim this barcode whatever its defer value. That path uses the
    // barcode's text, type, alignment and scale; margin, inversion, height and the journal flag
    // play no part in it.
    if (!overlayItems.empty()) {
        doPrintBarcodeWithOverlay(item, defer);
        return;
    }
    if (defer == LIBRVK_DEFER_PRE || defer == LIBRVK_DEFER_POST)
        item.setStoreInJournal(false);
    if (defer == LIBRVK_DEFER_NONE)
        doPrintBarcode(item);
    else if (defer == LIBRVK_DEFER_PRE)
        preDocumentItems.push_back(std::make_unique<Receipt::ItemBarcode>(item));
    else if (defer == LIBRVK_DEFER_POST)
        postDocumentItems.push_back(std::make_unique<Receipt::ItemBarcode>(item));
}

// Tries the device's generator first and draws the barcode in the driver when that is not
// possible.
void Orbek50FiscalPrinter::doPrintBarcode(const Receipt::ItemBarcode &item)
{
    const int type = item.getBarcodeType();
    const int scale = item.getScale();
    const int margin = item.getLeftMargin();
    const int alignment = item.getAlignment();
    Utils::Graphic::Barcode barcode(item.getBarcode(), item.getBarcodeType(), item.isPrintText(),
                                    static_cast<librvk_barcode_correction>(item.getCorrection()), item.getColumns(),
                                    item.getVersion(), item.isInvert(), item.getHeight());
    // The device command carries neither a margin nor an inversion, so a barcode with a positive
    // margin, or an inverted QR code, goes straight to drawing.
    if (margin <= 0 && !(item.isInvert() && type != LIBRVK_BT_PDF417)) {
        try {
            doPrintHardwareBarcode(barcode.modifiedText(), type, item.getCorrection(), item.getVersion(), scale,
                                   alignment, item.isStoreInJournal());
            return;
        } catch (const Utils::Exception &error) {
            // These two codes mean that the device cannot make this barcode, and drawing takes
            // over. Any other failure, such as one of the connection, would hit the drawn picture
            // too and is passed on.
            if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED && error.code() != LIBRVK_ERROR_INVALID_BARCODE_PARAMS)
                throw;
        }
    }
    // The copy is what gets resized below; the barcode object keeps its own image.
    std::unique_ptr<Utils::Graphic::Image> image(barcode.image()->copy());
    const long line = static_cast<long>(getPaperInfo(-1).first & 0xFFFFFFFFu);
    const long width = static_cast<long>(image->width());
    // The width is checked without the margin first, so that each cause gets its own error. On a
    // line of 384 dots, a width of 100 at scale 4 is too big; at scale 3 it fits, but a margin of
    // 100 makes 400 and the margin is refused.
    if (width * scale > line)
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    if (margin + width * scale > line)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_LEFT_MARGIN, std::wstring());
    if (scale != 1)
        image->resize(image->width() * scale, image->height() * scale);
    if (type == LIBRVK_BT_QR)
        image->resize(image->width() / 2, image->height() / 2);
    int offset = margin;
    // The offset is worked out from the final width, so every resize has to come before it. An
    // image of 150 on a line of 384 with no margin starts at 117 when centred and at 234 when
    // aligned right.
    if (alignment == LIBRVK_ALIGNMENT_CENTER)
        offset += static_cast<int>((line - static_cast<long>(image->width())) / 2);
    else if (alignment == LIBRVK_ALIGNMENT_RIGHT)
        offset += static_cast<int>(line - static_cast<long>(image->width()));
    // Relies on the two-dimensional types standing together between these constants. Their rows
    // mostly differ and are packed many to a command, while the equal rows of linear barcodes go
    // as one row with a repeat count.
    if (type >= LIBRVK_BT_QR && type <= LIBRVK_BT_AZTEC)
        doPrintPicture(*image, offset);
    else
        doPrintLinearBarcodePicture(*image, offset);
}

// Turns the barcode and the waiting texts into one block of TLV records, the parameter of script
// 1006, which is run now or queued.
void Orbek50FiscalPrinter::doPrintBarcodeWithOverlay(const Receipt::ItemBarcode &item, int defer)
{
    // The texts are dropped together with the refused barcode; otherwise they would attach
    // themselves to the next one.
    if (item.getBarcodeType() != LIBRVK_BT_QR) {
        overlayItems.clear();
        throw Utils::Exception(LIBRVK_ERROR_BARCODE_TYPE_NOT_SUPPORTED, std::wstring());
    }
    // Low byte first: 195 becomes C3 00 00 00.
    const auto number32 = [](unsigned value) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        return Utils::CmdBuf(bytes, 4);
    };
    std::vector<Utils::TLV> records;
    const unsigned char left = item.getAlignment() == LIBRVK_ALIGNMENT_LEFT ? 0 : 1;
    records.emplace_back(1, Utils::CmdBuf(&left, 1));
    const unsigned char layout[4] = {6, 2, 0, static_cast<unsigned char>(item.getScale() & 0xFF)};
    records.emplace_back(2, Utils::CmdBuf(layout, 4));
    const std::string data = Utils::Encodings::to_char(item.getBarcode(), Utils::Encodings::UTF8);
    records.emplace_back(3, Utils::CmdBuf(data.data(), data.size()));
    // Font attributes and alignment are sent as changes, each ahead of the text it applies to.
    // Both start from the default font and left alignment, so a text that keeps them adds just its
    // own record.
    int previousAttributes = getDefaultFont();
    int previousAlignment = LIBRVK_ALIGNMENT_LEFT;
    for (const Receipt::ItemText &text : overlayItems) {
        // Here a text without a font takes that of the text before it, not the default one. The
        // mask strips the size flags: 195 & 0x3F is 3.
        const int font = text.getFont() < 0 ? (previousAttributes & 0x3F) : text.getFont();
        const int attributes = font + (text.isDoubleWidth() ? 128 : 0) + (text.isDoubleHeight() ? 64 : 0);
        if (attributes != previousAttributes)
            records.emplace_back(5, number32(static_cast<unsigned>(attributes)));
        // The formula turns left, centre and right (0, 1, 2) into 16, 0 and 8.
        if (text.getAlignment() != previousAlignment)
            records.emplace_back(6, number32(static_cast<unsigned>(((text.getAlignment() + 2) % 3) * 8)));
        const std::string bytes = Utils::Encodings::to_char(text.getText(), Utils::Encodings::CP866);
        records.emplace_back(4, Utils::CmdBuf(bytes.data(), bytes.size()));
        previousAttributes = attributes;
        previousAlignment = text.getAlignment();
    }
    const Utils::CmdBuf payload = Utils::TLV::fromTLVs(records);
    // The limit applies to the records before the outer TLV is put around them: 631 bytes pass,
    // 632 are refused.
    if (payload.size() > 631) {
        overlayItems.clear();
        throw Utils::Exception(LIBRVK_ERROR_OVERLAY_DATA_OVERFLOW, std::wstring());
    }
    // A queued script holds this encoded parameter, not the texts, so the queue can be cleared
    // right after.
    const Utils::CmdBuf parameter = Utils::TLV(0, payload).encode();
    if (defer == LIBRVK_DEFER_NONE)
        doRunUserScript("1006", parameter, 300000);
    else if (defer == LIBRVK_DEFER_PRE)
        preDocumentItems.push_back(std::make_unique<Receipt::ItemScript>("1006", parameter));
    else if (defer == LIBRVK_DEFER_POST)
        postDocumentItems.push_back(std::make_unique<Receipt::ItemScript>("1006", parameter));
    overlayItems.clear();
}

bool Orbek50FiscalPrinter::removeNotNumberPicture(const std::wstring &path)
{
    const std::wstring name = path.substr(path.find_last_of(L'/') == std::wstring::npos ? 0 : path.find_last_of(L'/') + 1);
    const std::wstring stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring();
    return stem.empty() || stem.size() > 9 || stem.find_first_not_of(L"0123456789") != std::wstring::npos;
}

bool Orbek50FiscalPrinter::sortPictureFile(const std::wstring &a, const std::wstring &b)
{
    if (removeNotNumberPicture(a))
        return true;
    if (removeNotNumberPicture(b))
        return false;
    // Names are compared as numbers, so 9.bmp comes before 10.bmp. The conversion stops at the
    // dot.
    const auto numberOf = [](const std::wstring &path) {
        const std::size_t slash = path.find_last_of(L'/');
        return std::wcstol(path.c_str() + (slash == std::wstring::npos ? 0 : slash + 1), nullptr, 10);
    };
    return numberOf(a) < numberOf(b);
}

}
