// Printing on the protocol 5.0 device: text lines, the device's cliche, barcodes (QR codes by
// the device's own generator, the others drawn by the driver) and pictures as bit lines.
#include "protocol50/orbek50_fiscal_printer.h"

#include <memory>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/barcode.h"
#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

int integerOr(const Utils::Property *property, int fallback)
{
    return property ? static_cast<int>(property->asInteger()) : fallback;
}

bool flagOr(const Utils::Property *property, bool fallback)
{
    return property ? property->asBool() : fallback;
}

// Deferred printing keeps items for the next document; the driver prints at once only.
void refuseDeferred(int defer)
{
    if (defer != LIBRVK_DEFER_NONE)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Отложенная печать не поддерживается");
}

}

Utils::CmdBuf Orbek50FiscalPrinter::convertPictureLineToBuff(const Utils::CmdBuf &pixels)
{
    Utils::CmdBuf bits((static_cast<int>(pixels.size()) + 7) / 8);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[static_cast<int>(i)])
            bits[static_cast<int>(i / 8)] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return bits;
}

void Orbek50FiscalPrinter::doPrintText(const std::wstring &text, int attributes, bool storeInJournal)
{
    const std::string bytes =
        Utils::Encodings::to_char(text.empty() ? std::wstring(L" ") : text, Utils::Encodings::CP866);
    queryFiscal('P', 'A',
                {Orbek50Fields::decimal(attributes), Orbek50Fields::text(bytes), Orbek50Fields::text("1"),
                 Orbek50Fields::text(storeInJournal ? "1" : "0")});
}

void Orbek50FiscalPrinter::printText(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *textParameter = optionalInput(input, LIBRVK_PARAM_TEXT);
    std::wstring text = textParameter ? textParameter->asString() : std::wstring();
    if (text.empty())
        text = L" ";
    if (flagOr(optionalInput(input, LIBRVK_PARAM_FORMAT_TEXT), false)) {
        const std::string bytes = Utils::Encodings::to_char(text.substr(0, 256), Utils::Encodings::CP866);
        queryFiscal('P', 'F', {Orbek50Fields::text(bytes)});
        return;
    }
    const int alignment = integerOr(optionalInput(input, LIBRVK_PARAM_ALIGNMENT), LIBRVK_ALIGNMENT_LEFT);
    const int wrap = integerOr(optionalInput(input, LIBRVK_PARAM_TEXT_WRAP), LIBRVK_TW_NONE);
    if (alignment < 0 || alignment > 2 || wrap < 0 || wrap > 2)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_ALIGNMENT, std::wstring());
    const bool doubleWidth = flagOr(optionalInput(input, LIBRVK_PARAM_FONT_DOUBLE_WIDTH), false);
    const bool doubleHeight = flagOr(optionalInput(input, LIBRVK_PARAM_FONT_DOUBLE_HEIGHT), false);
    const Utils::Property *fontParameter = optionalInput(input, LIBRVK_PARAM_FONT);
    const bool storeInJournal = flagOr(optionalInput(input, LIBRVK_PARAM_STORE_IN_JOURNAL), currentReceiptType != 0);
    refuseDeferred(integerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE));

    const int font = fontParameter ? static_cast<int>(fontParameter->asInteger() % 16) : getDefaultFont();
    int characters = getPaperInfo(font).second;
    if (doubleWidth)
        characters /= 2;
    const int attributes = font + (doubleHeight ? 64 : 0) + (doubleWidth ? 128 : 0);
    for (const std::wstring &line : Utils::StringUtils::splitByLength(
             text, characters, static_cast<librvk_alignment>(alignment), static_cast<librvk_text_wrap>(wrap)))
        doPrintText(line, attributes, storeInJournal);
}

void Orbek50FiscalPrinter::lineFeed(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doPrintText(L" ", 0, false);
}

void Orbek50FiscalPrinter::doPrintCliche(int part)
{
    queryFiscal('P', 'E', {Orbek50Fields::decimal(part)});
}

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
    throw Utils::Exception(LIBRVK_ERROR_NO_MEMORY, L"Не удалось определить размер массива картинок клише");
}

void Orbek50FiscalPrinter::printCliche(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doPrintCliche(1);
    doPrintCliche(2);
}

void Orbek50FiscalPrinter::doPrintPictureLine(const Utils::CmdBuf &bits, int repeat, int offset, int width)
{
    try {
        queryFiscal('P', 'B',
                    {Orbek50Fields::decimal(offset), Orbek50Fields::decimal(repeat), bits, Orbek50Fields::decimal(width)},
                    0, -1, 0, true);
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_LENGTH)
            throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
        throw;
    }
}

void Orbek50FiscalPrinter::doPrintPicture(const Utils::Graphic::Image &image, int offset)
{
    Utils::CmdBuf buffer;
    for (unsigned long row = 0; row < image.height(); ++row) {
        const Utils::CmdBuf line = convertPictureLineToBuff(image.getLine(static_cast<int>(row)));
        if (!buffer.empty() && buffer.size() + line.size() > 800) {
            doPrintPictureLine(buffer, 1, offset, static_cast<int>(image.width()));
            buffer.clear();
        }
        buffer.append(line);
    }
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

void Orbek50FiscalPrinter::doPrintHardwareBarcode(const std::wstring &data, int type, int correction, int version,
                                                  int scale, int alignment, bool storeInJournal)
{
    if (type != LIBRVK_BT_QR)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    version = version <= 0 ? 1 : (version > 40 ? 40 : version);
    scale = scale <= 0 ? 1 : scale;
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
    const int margin = integerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const bool printText = flagOr(optionalInput(input, LIBRVK_PARAM_BARCODE_PRINT_TEXT), false);
    const bool invert = flagOr(optionalInput(input, LIBRVK_PARAM_BARCODE_INVERT), false);
    const int height = integerOr(optionalInput(input, LIBRVK_PARAM_HEIGHT), 30);
    int correction = integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_CORRECTION), LIBRVK_BC_DEFAULT);
    if (correction > 8)
        correction = LIBRVK_BC_8;
    const int version = integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_VERSION), 0);
    const int columns = integerOr(optionalInput(input, LIBRVK_PARAM_BARCODE_COLUMNS), 1);
    const bool storeInJournal = flagOr(optionalInput(input, LIBRVK_PARAM_STORE_IN_JOURNAL), currentReceiptType != 0);
    refuseDeferred(integerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE));

    Utils::Graphic::Barcode barcode(text, static_cast<librvk_barcode_type>(type), printText,
                                    static_cast<librvk_barcode_correction>(correction), columns, version, invert,
                                    height);
    if (margin <= 0 && !(invert && type != LIBRVK_BT_PDF417)) {
        try {
            doPrintHardwareBarcode(barcode.modifiedText(), type, correction, version, scale, alignment, storeInJournal);
            return;
        } catch (const Utils::Exception &error) {
            if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED && error.code() != LIBRVK_ERROR_INVALID_BARCODE_PARAMS)
                throw;
        }
    }
    std::unique_ptr<Utils::Graphic::Image> image(barcode.image()->copy());
    const long line = static_cast<long>(getPaperInfo(-1).first & 0xFFFFFFFFu);
    const long width = static_cast<long>(image->width());
    if (width * scale > line)
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    if (margin + width * scale > line)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_LEFT_MARGIN, std::wstring());
    if (scale != 1)
        image->resize(image->width() * scale, image->height() * scale);
    if (type == LIBRVK_BT_QR)
        image->resize(image->width() / 2, image->height() / 2);
    int offset = margin;
    if (alignment == LIBRVK_ALIGNMENT_CENTER)
        offset += static_cast<int>((line - static_cast<long>(image->width())) / 2);
    else if (alignment == LIBRVK_ALIGNMENT_RIGHT)
        offset += static_cast<int>(line - static_cast<long>(image->width()));
    if (type >= LIBRVK_BT_QR && type <= LIBRVK_BT_AZTEC)
        doPrintPicture(*image, offset);
    else
        doPrintLinearBarcodePicture(*image, offset);
}

}
