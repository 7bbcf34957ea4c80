// Pictures and barcodes on a protocol 2.x register: the picture memory (store, read back,
// clear, count), pictures printed from memory or from a file line by line, and barcodes
// drawn by the register (QR, PDF417) or rendered here and printed as pictures.
#include <algorithm>
#include <memory>

#include "fiscal_printer/receipt/item_barcode.h"
#include "fiscal_printer/receipt/item_picture.h"
#include "fiscal_printer/receipt/item_picture_from_memory.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "transports/barcode.h"
#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Utils::Graphic::Image;
using Orbek25Bytes::at;
using Orbek25Bytes::driverError;

namespace {

constexpr int MODEL_LINE_BUFFER = 76;
constexpr std::size_t LINE_BUFFER_BYTES = 8192;
constexpr std::size_t BARCODE_BLOCK_DATA = 100;

CmdBuf pictureCommand(std::initializer_list<unsigned char> list)
{
    return CmdBuf(std::data(list), list.size());
}

int pictureInputInt(const Utils::Properties &input, int id, int fallback)
{
    const Utils::Property *p = input.getLast(id);
    return p ? static_cast<int>(p->asInteger()) : fallback;
}

void checkPictureAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2)
        throw driverError(LIBRVK_ERROR_INVALID_ALIGNMENT);
}

// The offset of a picture of `width` dots on a line of `line` dots, rounded down to a byte.
int placedOffset(int margin, int alignment, int line, int width)
{
    int offset = margin;
    if (alignment == LIBRVK_ALIGNMENT_RIGHT)
        offset += line - width;
    else if (alignment == LIBRVK_ALIGNMENT_CENTER)
        offset += (line - width) / 2;
    return offset / 8 * 8;
}

void scaleImage(Image &image, int percent)
{
    if (percent != 100)
        image.resize(image.width() * static_cast<unsigned long>(std::max(percent, 0)) / 100,
                     image.height() * static_cast<unsigned long>(std::max(percent, 0)) / 100);
}

CmdBuf withBigEndian16(CmdBuf command, unsigned value)
{
    command.push_back(static_cast<unsigned char>(value >> 8));
    command.push_back(static_cast<unsigned char>(value));
    return command;
}

}

CmdBuf OrbekFiscalPrinter::convertPictureLineToBuff(const CmdBuf &line)
{
    CmdBuf packed((line.size() + 7) / 8);
    for (std::size_t x = 0; x < line.size(); ++x)
        if (line[x])
            packed[x / 8] = static_cast<unsigned char>(packed[x / 8] | 0x80 >> (x % 8));
    return packed;
}

void OrbekFiscalPrinter::doGetPictureArrayStatus(int *count, bool *closed, unsigned *freeBytes)
{
    const CmdBuf status = query(pictureCommand({0x8C}), -1, 0);
    if (count)
        *count = at(status, 4);
    if (closed)
        *closed = at(status, 5) == 0;
    if (!freeBytes)
        return;
    *freeBytes = static_cast<unsigned>(Orbek25Bytes::bigEndian(status, 2, 2));
    try {
        *freeBytes = static_cast<unsigned>(Orbek25Bytes::bigEndian(query(pictureCommand({0x7D, 0x02}), -1, 0), 2, 4));
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
}

void OrbekFiscalPrinter::clearPictures(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    setMode(4);
    query(pictureCommand({0x8A, 0x00}), -1, 0);
}

int OrbekFiscalPrinter::doUploadPicture(Image *image)
{
    if (at(query(pictureCommand({0x8C}), -1, 0), 5) != 0)
        query(pictureCommand({0x9E}), -1, 0);
    unsigned freeBytes = 0;
    doGetPictureArrayStatus(nullptr, nullptr, &freeBytes);
    const unsigned long long needed = static_cast<unsigned long long>((image->width() + 7) / 8) * image->height();
    if (needed > freeBytes)
        throw driverError(LIBRVK_ERROR_NO_MEMORY);
    setMode(4);
    for (unsigned long y = 0; y < image->height(); ++y)
        query(pictureCommand({0x8B}) + convertPictureLineToBuff(image->getLine(static_cast<int>(y))), -1,
              OrbekTransport30::NoResult);
    return at(query(pictureCommand({0x9E}), -1, 0), 2);
}

void OrbekFiscalPrinter::uploadPicture(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    std::unique_ptr<Image> image(Image::create(file));
    scaleImage(*image, pictureInputInt(input, LIBRVK_PARAM_SCALE_PERCENT, 100));
    const int number = doUploadPicture(image.get());
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_PICTURE_NUMBER, static_cast<std::uint32_t>(number)));
}

void OrbekFiscalPrinter::uploadPictureMemory(const Utils::Properties &input, Utils::Properties &output,
                                             const Utils::Properties &user)
{
    uploadPicture(input, output, user);
}

void OrbekFiscalPrinter::uploadPictureCliche(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
}

OrbekFiscalPrinter::StoredPicture OrbekFiscalPrinter::readStoredPicture(int number)
{
    if (number < 1 || number > 255)
        throw driverError(LIBRVK_ERROR_INVALID_PICTURE_NUMBER);
    setMode(4);
    const CmdBuf size = query(pictureCommand({0x90, static_cast<unsigned char>(number)}), -1, 0);
    if (at(size, 5) != 0)
        throw driverError(LIBRVK_ERROR_PICTURE_NOT_CLOSED);
    StoredPicture picture;
    picture.bytesPerLine = at(size, 2);
    picture.lines = static_cast<int>(Orbek25Bytes::bigEndian(size, 3, 2));
    for (int y = 0; y < picture.lines; ++y) {
        const CmdBuf line = query(pictureCommand({0x86}), -1, 0);
        at(line, 1 + picture.bytesPerLine);
        picture.data += line.mid(2, picture.bytesPerLine);
    }
    return picture;
}

void OrbekFiscalPrinter::downloadPicture(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_PICTURE_NUMBER).asInteger());
    const StoredPicture picture = readStoredPicture(number);
    std::unique_ptr<Image> image(Image::create(static_cast<unsigned long>(picture.bytesPerLine) * 8,
                                               static_cast<unsigned long>(picture.lines)));
    const Utils::Graphic::Pixel black(0, 0, 0);
    const Utils::Graphic::Pixel white(255, 255, 255);
    for (int y = 0; y < picture.lines; ++y)
        for (int k = 0; k < picture.bytesPerLine; ++k)
            for (int j = 0; j < 8; ++j)
                image->setPixel(static_cast<unsigned long>(8 * k + j), static_cast<unsigned long>(y),
                                picture.data[y * picture.bytesPerLine + k] & (0x80 >> j) ? black : white);
    image->save(file);
}

void OrbekFiscalPrinter::deferItem(std::unique_ptr<Receipt::Item> item, int defer)
{
    switch (defer) {
    case LIBRVK_DEFER_NONE: printDeferred(*item); break;
    case LIBRVK_DEFER_PRE: m_preItems.push_back(std::move(item)); break;
    case LIBRVK_DEFER_POST: m_postItems.push_back(std::move(item)); break;
    default: break;
    }
}

void OrbekFiscalPrinter::printPictureByNumber(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_PICTURE_NUMBER).asInteger());
    const int alignment = pictureInputInt(input, LIBRVK_PARAM_ALIGNMENT, 0);
    checkPictureAlignment(alignment);
    auto item = std::make_unique<Receipt::ItemPictureFromMemory>();
    item->setAlignment(static_cast<librvk_alignment>(alignment));
    item->setOffset(pictureInputInt(input, LIBRVK_PARAM_LEFT_MARGIN, 0));
    item->setPictureNumber(number);
    deferItem(std::move(item), pictureInputInt(input, LIBRVK_PARAM_DEFER, 0));
}

void OrbekFiscalPrinter::doPrintPictureFromMemory(const Receipt::ItemPictureFromMemory *item)
{
    int width = 0;
    getPictureInfo(item->pictureNumber(), &width, nullptr);
    updateReceiptLineLength();
    const int line = getReceiptPixLineLength();
    const int offset = placedOffset(item->offset(), item->alignment(), line, width);
    if (line < width + offset)
        throw driverError(LIBRVK_ERROR_INVALID_LEFT_MARGIN);
    query(withBigEndian16(pictureCommand({0x8D, 0x01, static_cast<unsigned char>(item->pictureNumber())}),
                          static_cast<unsigned>(std::max(offset, 0))),
          -1, 0);
}

void OrbekFiscalPrinter::printImage(Image &image, int margin, int alignment)
{
    updateReceiptLineLength();
    const int line = getReceiptPixLineLength();
    const int width = static_cast<int>(image.width());
    if (line < width)
        throw driverError(LIBRVK_ERROR_PICTURE_TOO_BIG);
    if (line < margin + width)
        throw driverError(LIBRVK_ERROR_INVALID_LEFT_MARGIN);
    if (m_deviceModel == MODEL_LINE_BUFFER) {
        if (margin > 0)
            image.expand(static_cast<unsigned long>(margin), 0, 0, 0);
        doPrintPictureBuffered(&image, alignment);
        return;
    }
    doPrintPicture(&image, placedOffset(margin, alignment, line, width));
}

void OrbekFiscalPrinter::printPicture(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const int alignment = pictureInputInt(input, LIBRVK_PARAM_ALIGNMENT, 0);
    checkPictureAlignment(alignment);
    std::unique_ptr<Image> image(Image::create(file));
    scaleImage(*image, pictureInputInt(input, LIBRVK_PARAM_SCALE_PERCENT, 100));
    printImage(*image, pictureInputInt(input, LIBRVK_PARAM_LEFT_MARGIN, 0), alignment);
}

void OrbekFiscalPrinter::doPrintPicture(Image *image, int offset)
{
    const int lines = static_cast<int>(image->height());
    const unsigned at16 = static_cast<unsigned>(std::max(offset, 0));
    int y = 0;
    while (y < lines) {
        const CmdBuf packed = convertPictureLineToBuff(image->getLine(y));
        int run = 1;
        while (y + run < lines && run < 0xFFFF && convertPictureLineToBuff(image->getLine(y + run)) == packed)
            ++run;
        y += run;
        const bool last = y >= lines;
        const CmdBuf command = withBigEndian16(withBigEndian16(pictureCommand({0x8E, 0x01}), static_cast<unsigned>(run)), at16) + packed;
        query(command, -1, last ? 0 : OrbekTransport30::NoResult);
    }
}

void OrbekFiscalPrinter::doPrintPictureBuffered(Image *image, int alignment)
{
    const int lines = static_cast<int>(image->height());
    if (lines == 0)
        return;
    std::size_t total = 0;
    int slot = 0;
    for (int y = 0; y < lines; ++y) {
        const CmdBuf packed = convertPictureLineToBuff(image->getLine(y));
        if (packed.size() + total > LINE_BUFFER_BYTES || slot > 0xFF) {
            doPrintBufferedPictureLines(0, slot - 1, alignment);
            total = 0;
            slot = 0;
        }
        query(pictureCommand({0x7E, static_cast<unsigned char>(slot)}) + packed, 2, 0);
        total += packed.size();
        if (y + 1 < lines)
            ++slot;
    }
    doPrintBufferedPictureLines(0, slot, alignment);
}

void OrbekFiscalPrinter::doPrintBufferedPictureLines(int first, int last, int alignment)
{
    unsigned char code = 0;
    if (alignment >= LIBRVK_ALIGNMENT_LEFT && alignment <= LIBRVK_ALIGNMENT_RIGHT)
        code = static_cast<unsigned char>(alignment + 1);
    query(pictureCommand({0x7F, static_cast<unsigned char>(first), static_cast<unsigned char>(last), code, 0x01}), 20000, 0);
}

void OrbekFiscalPrinter::printBarcode(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    // The overlay texts go with this barcode, printed or not.
    struct OverlayConsumed {
        std::vector<Receipt::ItemText> &texts;
        ~OverlayConsumed() { texts.clear(); }
    } consumed{m_overlayTexts};
    const std::wstring text = requiredInput(input, LIBRVK_PARAM_BARCODE).asString();
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_BARCODE_TYPE).asInteger());
    const int alignment = pictureInputInt(input, LIBRVK_PARAM_ALIGNMENT, 0);
    checkPictureAlignment(alignment);
    int scale = pictureInputInt(input, LIBRVK_PARAM_SCALE, 1);
    if (scale < 2)
        scale = 1;
    int correction = pictureInputInt(input, LIBRVK_PARAM_BARCODE_CORRECTION, 0);
    if (correction > 8)
        correction = 9;
    const Utils::Property *printText = input.getLast(LIBRVK_PARAM_BARCODE_PRINT_TEXT);
    const Utils::Property *invert = input.getLast(LIBRVK_PARAM_BARCODE_INVERT);
    auto item = std::make_unique<Receipt::ItemBarcode>();
    item->setAlignment(static_cast<librvk_alignment>(alignment));
    item->setScale(scale);
    item->setHeight(pictureInputInt(input, LIBRVK_PARAM_HEIGHT, 30));
    item->setIsPrintText(printText && printText->asBool());
    item->setBarcodeType(static_cast<librvk_barcode_type>(type));
    item->setBarcode(text);
    item->setColumns(pictureInputInt(input, LIBRVK_PARAM_BARCODE_COLUMNS, 1));
    item->setCorrection(correction);
    item->setInvert(invert && invert->asBool());
    item->setLeftMargin(pictureInputInt(input, LIBRVK_PARAM_LEFT_MARGIN, 0));
    item->setVersion(pictureInputInt(input, LIBRVK_PARAM_BARCODE_VERSION, 0));
    for (const Receipt::ItemText &overlay : m_overlayTexts)
        item->addOverlayText(overlay);
    deferItem(std::move(item), pictureInputInt(input, LIBRVK_PARAM_DEFER, 0));
}

void OrbekFiscalPrinter::doPrintBarcode(const Receipt::ItemBarcode *item)
{
    Utils::Graphic::Barcode barcode(item->getBarcode(), item->getBarcodeType(), item->isPrintText(),
                                    static_cast<librvk_barcode_correction>(item->getCorrection()), item->getColumns(),
                                    item->getVersion(), item->isInvert(), item->getHeight());
    const bool rendered = item->getLeftMargin() > 0 || (item->isInvert() && item->getBarcodeType() != LIBRVK_BT_PDF417);
    if (!rendered) {
        try {
            doPrintHardwareBarcode(barcode.modifiedText(), item->getBarcodeType(), item->getCorrection(), item->getVersion(),
                                   false, item->isInvert(), item->getColumns(), item->getScale(), item->getAlignment(),
                                   item->getHeight(), !item->overlayText().empty());
            for (const Receipt::ItemText &overlay : item->overlayText())
                doPrintText(&overlay);
            return;
        } catch (const Exception &e) {
            const int code = e.code();
            if (code != LIBRVK_ERROR_NOT_SUPPORTED && code != LIBRVK_ERROR_INVALID_COMMAND_FORMAT &&
                code != LIBRVK_ERROR_INVALID_COMMAND_LENGTH && code != LIBRVK_ERROR_PICTURE_NOT_FOUND)
                throw;
        }
    }
    std::unique_ptr<Image> image(barcode.image()->copy());
    const int scale = std::max(item->getScale(), 1);
    updateReceiptLineLength();
    const int line = getReceiptPixLineLength();
    const int width = static_cast<int>(image->width()) * scale;
    if (line < width)
        throw driverError(LIBRVK_ERROR_PICTURE_TOO_BIG);
    if (line < width + item->getLeftMargin())
        throw driverError(LIBRVK_ERROR_INVALID_LEFT_MARGIN);
    if (scale != 1)
        image->resize(image->width() * static_cast<unsigned long>(scale), image->height() * static_cast<unsigned long>(scale));
    printImage(*image, item->getLeftMargin(), item->getAlignment());
}

void OrbekFiscalPrinter::doPrintHardwareBarcode(const std::wstring &text, int type, int correction, int version, bool,
                                                bool invert, int columns, int scale, int alignment, int, bool overlay)
{
    if (type != LIBRVK_BT_QR && type != LIBRVK_BT_PDF417)
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    const CmdBuf data = CmdBuf::fromString(text, Utils::Encodings::CP1251);
    const bool qr = type == LIBRVK_BT_QR;
    CmdBuf block(115);
    block[0] = 0xC1;
    block[1] = static_cast<unsigned char>((qr ? (overlay ? 0x10 : 0x00) : 0x01) | (data.size() > BARCODE_BLOCK_DATA ? 0x80 : 0));
    block[2] = alignment == LIBRVK_ALIGNMENT_CENTER ? 2 : alignment == LIBRVK_ALIGNMENT_RIGHT ? 3 : 1;
    block[3] = static_cast<unsigned char>(scale);
    if (qr) {
        const int clamped = std::clamp(version, 0, 12);
        block[4] = static_cast<unsigned char>(clamped);
        block[5] = static_cast<unsigned char>(clamped >> 8);
        block[6] = 0x01;
        block[7] = 0x01;
        block[8] = static_cast<unsigned char>(std::min(correction, 4));
    } else {
        block[6] = static_cast<unsigned char>((correction != 0 ? 0x12 : 0x02) | (invert ? 0x80 : 0));
        block[8] = static_cast<unsigned char>(correction != 0 ? correction - 1 : 0);
        block[10] = static_cast<unsigned char>(std::clamp(columns, 1, 13));
    }
    std::size_t sent = std::min(data.size(), BARCODE_BLOCK_DATA);
    for (std::size_t i = 0; i < sent; ++i)
        block[15 + i] = data[i];
    query(block, -1, 0);
    while (sent < data.size()) {
        const std::size_t count = std::min(data.size() - sent, BARCODE_BLOCK_DATA);
        CmdBuf next(102);
        next[0] = 0xC2;
        next[1] = sent + count < data.size() ? 0x80 : 0x00;
        for (std::size_t i = 0; i < count; ++i)
            next[2 + i] = data[sent + i];
        sent += count;
        query(next, 10000, 0);
    }
}

}
