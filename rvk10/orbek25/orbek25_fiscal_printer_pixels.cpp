// Pixel buffers on a protocol 2.x register (one byte a dot, row after row): printed now or
// with the next document, stored in the picture memory, and a stored picture read back.
#include <memory>

#include "fiscal_printer/receipt/item_picture.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "transports/image.h"
#include "utils/array_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/number.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Graphic::Image;
using Orbek25Bytes::driverError;

namespace {

constexpr int MODEL_BY_ALIGNMENT = 76;

int pixelInputInt(const Utils::Properties &input, int id, int fallback)
{
    const Utils::Property *p = input.getLast(id);
    return p ? static_cast<int>(p->asInteger()) : fallback;
}

}

Image *OrbekFiscalPrinter::pixelBufferImage(const Utils::Properties &input)
{
    const unsigned long width = requiredInput(input, LIBRVK_PARAM_WIDTH).asInteger();
    const CmdBuf pixels = requiredInput(input, LIBRVK_PARAM_PIXEL_BUFFER).asArray();
    const unsigned long height = width == 0 ? 0 : pixels.size() / width;
    std::unique_ptr<Image> image(Image::create(width, height));
    const Utils::Graphic::Pixel black(0, 0, 0);
    const Utils::Graphic::Pixel white(255, 255, 255);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x)
            image->setPixel(x, y, pixels[static_cast<int>(y * width + x)] ? black : white);
    const Utils::Property *scale = input.getLast(LIBRVK_PARAM_SCALE_PERCENT);
    if (scale) {
        const Utils::Number percent = scale->asNumber();
        if (percent != Utils::Number(100) && !percent.isNull() && percent > Utils::Number(0)) {
            const auto side = [&](unsigned long value) {
                return static_cast<unsigned long>((percent * Utils::Number(static_cast<unsigned long long>(value)) / Utils::Number(100))
                                                      .floor()
                                                      .toUInt64());
            };
            image->resize(side(width), side(height));
        }
    }
    return image.release();
}

void OrbekFiscalPrinter::uploadPixelBuffer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    std::unique_ptr<Image> image(pixelBufferImage(input));
    const int number = doUploadPicture(image.get());
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_PICTURE_NUMBER, static_cast<std::uint32_t>(number)));
}

void OrbekFiscalPrinter::uploadPixelBufferMemory(const Utils::Properties &input, Utils::Properties &output,
                                                 const Utils::Properties &user)
{
    uploadPixelBuffer(input, output, user);
}

void OrbekFiscalPrinter::uploadPixelBufferCliche(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
}

void OrbekFiscalPrinter::printPixelBuffer(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    requiredInput(input, LIBRVK_PARAM_WIDTH);
    requiredInput(input, LIBRVK_PARAM_PIXEL_BUFFER);
    const int alignment = pixelInputInt(input, LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_LEFT);
    if (alignment < 0 || alignment > 2)
        throw driverError(LIBRVK_ERROR_INVALID_ALIGNMENT);
    std::unique_ptr<Image> image(pixelBufferImage(input));
    updateReceiptLineLength();
    const int line = getReceiptPixLineLength();
    const int width = static_cast<int>(image->width());
    int margin = pixelInputInt(input, LIBRVK_PARAM_LEFT_MARGIN, 0);
    if (width > line)
        throw driverError(LIBRVK_ERROR_PICTURE_TOO_BIG);
    if (margin + width > line)
        throw driverError(LIBRVK_ERROR_INVALID_LEFT_MARGIN);
    const int repeat = pixelInputInt(input, LIBRVK_PARAM_REPEAT_NUMBER, 1);
    if (repeat >= 2 && image->height() > 0) {
        const unsigned long height = image->height();
        std::unique_ptr<Image> repeated(Image::create(image->width(), height * static_cast<unsigned long>(repeat)));
        for (int copy = 0; copy < repeat; ++copy)
            for (unsigned long y = 0; y < height; ++y)
                for (unsigned long x = 0; x < image->width(); ++x)
                    repeated->setPixel(x, copy * height + y, image->pixel(x, y));
        image = std::move(repeated);
    }
    if (m_deviceModel == MODEL_BY_ALIGNMENT) {
        if (margin != 0)
            image->expand(static_cast<unsigned long>(margin), 0, 0, 0);
        margin = 0;
    } else if (alignment == LIBRVK_ALIGNMENT_RIGHT) {
        margin += line - width;
    } else if (alignment == LIBRVK_ALIGNMENT_CENTER) {
        margin += (line - width) / 2;
    }
    auto item = std::make_unique<Receipt::ItemPicture>();
    item->setOffset(margin / 8 * 8);
    item->setAlignment(static_cast<librvk_alignment>(alignment));
    item->setPicture(image.release());
    deferItem(std::move(item), pixelInputInt(input, LIBRVK_PARAM_DEFER, LIBRVK_DEFER_NONE));
}

void OrbekFiscalPrinter::downloadPixelBuffer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_PICTURE_NUMBER).asInteger());
    const StoredPicture picture = readStoredPicture(number);
    const int width = picture.bytesPerLine * 8;
    CmdBuf pixels(width * picture.lines);
    for (std::size_t i = 0; i < picture.data.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
            if (picture.data[static_cast<int>(i)] & (0x80 >> bit))
                pixels[static_cast<int>(i * 8) + bit] = 0xFF;
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_PIXEL_BUFFER, pixels));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_WIDTH, static_cast<std::uint32_t>(width)));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_HEIGHT, static_cast<std::uint32_t>(picture.lines)));
}

}
