// Pictures on the protocol 5.0 device: its picture memory (slots the cliche refers to by number,
// loaded and read back as packed rows) and the driver's own store of numbered BMP files per
// device, printed by number; pictures come as files or as pixel buffers (a byte per pixel).
#include "protocol50/orbek50_fiscal_printer.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_printer/receipt/item_picture.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/array_property.h"
#include "utils/integer_property.h"
#include "utils/os_utils.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The largest picture the device memory takes, in pixels.
const unsigned long PICTURE_MEMORY_PIXELS = 0x40000;
// The bytes of packed rows in one load or print command.
const std::size_t PICTURE_CHUNK_BYTES = 800;
// Slots probed when the device's picture memory is emptied.
const int PICTURE_SLOTS_SCAN = 32;
// Read-on answers of one picture at most (a device that never sends the empty chunk).
const int PICTURE_READ_CHUNKS_MAX = 4096;

int pictureIntegerOr(const Utils::Property *property, int fallback)
{
    return property ? static_cast<int>(property->asInteger()) : fallback;
}

double pictureScaleOf(const Utils::Property *scale)
{
    return scale ? scale->asDouble() : 100.0;
}

int pictureAlignmentOf(const Utils::Property *input)
{
    const int alignment = pictureIntegerOr(input, LIBRVK_ALIGNMENT_LEFT);
    if (alignment < LIBRVK_ALIGNMENT_LEFT || alignment > LIBRVK_ALIGNMENT_RIGHT)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_ALIGNMENT, std::wstring());
    return alignment;
}

void scalePicture(Utils::Graphic::Image &image, double scale)
{
    if (scale != 100.0)
        image.resize(static_cast<unsigned long>(scale * static_cast<double>(image.width()) / 100.0),
                     static_cast<unsigned long>(scale * static_cast<double>(image.height()) / 100.0));
}

int pictureOffset(unsigned long lineWidth, unsigned long width, int margin, int alignment)
{
    const long free = static_cast<long>(lineWidth) - static_cast<long>(width);
    if (alignment == LIBRVK_ALIGNMENT_RIGHT)
        return margin + static_cast<int>(free);
    if (alignment == LIBRVK_ALIGNMENT_CENTER)
        return margin + static_cast<int>(free / 2);
    return margin;
}

std::unique_ptr<Utils::Graphic::Image> loadPicture(const std::wstring &path)
{
    return std::unique_ptr<Utils::Graphic::Image>(Utils::Graphic::Image::create(path));
}

// The numbered picture files of a store folder, ordered by number.
std::vector<std::wstring> numberedPictures(const std::string &folder)
{
    std::vector<std::wstring> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const std::wstring name = Utils::Encodings::to_wchar(entry->d_name, Utils::Encodings::UTF8);
        if (!Orbek50FiscalPrinter::removeNotNumberPicture(name))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), Orbek50FiscalPrinter::sortPictureFile);
    return names;
}

}

unsigned long Orbek50FiscalPrinter::doGetPixLineLength()
{
    return static_cast<unsigned long>(Orbek50Fields::unsignedAt(queryFiscal('P', '1'), 0));
}

std::string Orbek50FiscalPrinter::pictureStoreFolder()
{
    // The folder is named by the register's serial number, so only a plain one names it.
    const std::wstring serial = doGetSerial();
    if (!isSerialFileName(serial))
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, L"Некорректный заводской номер ККТ для хранилища картинок");
    return Utils::OSUtils::picturesDirectory(serial).str();
}

void Orbek50FiscalPrinter::printPicture(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const int alignment = pictureAlignmentOf(optionalInput(input, LIBRVK_PARAM_ALIGNMENT));
    const int margin = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const double scale = pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT));
    const unsigned long line = doGetPixLineLength();
    std::unique_ptr<Utils::Graphic::Image> image = loadPicture(file);
    const double scaledWidth = scale * static_cast<double>(image->width()) / 100.0;
    if (scaledWidth > static_cast<double>(line))
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    if (static_cast<double>(line) < scaledWidth + margin)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_LEFT_MARGIN, std::wstring());
    scalePicture(*image, scale);
    doPrintPicture(*image, pictureOffset(line, image->width(), margin, alignment));
}

void Orbek50FiscalPrinter::uploadPicture(const Utils::Properties &input, Utils::Properties &output,
                                         const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const double scale = pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT));
    const int margin = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const Utils::Property *overwrite = optionalInput(input, LIBRVK_PARAM_OVERWRITE);
    std::unique_ptr<Utils::Graphic::Image> image = loadPicture(file);
    scalePicture(*image, scale);
    int number = 0;
    doUploadPicture(*image, number, margin, overwrite ? overwrite->asBool() : true);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_PICTURE_NUMBER, static_cast<unsigned>(number)));
}

void Orbek50FiscalPrinter::uploadPictureCliche(const Utils::Properties &input, Utils::Properties &output,
                                               const Utils::Properties &user)
{
    uploadPicture(input, output, user);
}

void Orbek50FiscalPrinter::doUploadPicture(const Utils::Graphic::Image &image, int &number, int margin, bool overwrite)
{
    // Without overwriting, the picture goes to a slot that holds none (the slot past the last
    // one, which the array's size names, is no slot at all).
    number = overwrite ? 0 : firstFreePictureSlot();
    const unsigned long width = image.width(), height = image.height();
    if (width != 0 && height > PICTURE_MEMORY_PIXELS / width)
        throw Utils::Exception(LIBRVK_ERROR_NO_MEMORY, std::wstring());
    Utils::CmdBuf chunk;
    bool first = true;
    for (unsigned long row = 0; row < height; ++row) {
        const Utils::CmdBuf packed = convertPictureLineToBuff(image.getLine(static_cast<int>(row)));
        if (!chunk.empty() && chunk.size() + packed.size() > PICTURE_CHUNK_BYTES) {
            doLoadPictureLine(chunk, static_cast<int>(height), static_cast<int>(width), first, number, margin);
            chunk.clear();
            first = false;
        }
        chunk.append(packed);
    }
    if (!chunk.empty())
        doLoadPictureLine(chunk, static_cast<int>(height), static_cast<int>(width), first, number, margin);
}

void Orbek50FiscalPrinter::doLoadPictureLine(const Utils::CmdBuf &rows, int height, int width, bool first, int number,
                                             int margin)
{
    Fields fields = {Orbek50Fields::text(first ? "1" : "0"), Orbek50Fields::decimal(margin),
                     Orbek50Fields::decimal(width), Orbek50Fields::decimal(height), rows};
    if (number > 0)
        fields.push_back(Orbek50Fields::decimal(number));
    try {
        queryFiscal('C', '1', fields, 0, -1, 0, true);
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
            throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
        throw;
    }
}

Utils::CmdBuf Orbek50FiscalPrinter::readPictureSlot(int number, unsigned long &margin, unsigned long &width,
                                                    unsigned long &height)
{
    const Fields head = queryFiscal('C', '3', {Orbek50Fields::text("1"), Orbek50Fields::decimal(number)});
    if (Orbek50Fields::unsignedAt(head, 0) == 65535)
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_NOT_FOUND, std::wstring());
    margin = static_cast<unsigned long>(Orbek50Fields::unsignedAt(head, 0));
    width = static_cast<unsigned long>(Orbek50Fields::unsignedAt(head, 1));
    height = static_cast<unsigned long>(Orbek50Fields::unsignedAt(head, 2));
    if (width != 0 && height > PICTURE_MEMORY_PIXELS / width)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_COMMAND_LENGTH, std::wstring());
    // The rows come in chunks until an empty one; a picture never holds more than its size.
    const std::size_t expected = height * ((width + 7) / 8);
    Utils::CmdBuf data;
    for (int chunk = 0;; ++chunk) {
        if (chunk >= PICTURE_READ_CHUNKS_MAX || data.size() > expected)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_COMMAND_LENGTH, std::wstring());
        const Fields part = queryFiscal('C', '3', {Orbek50Fields::text("0"), Orbek50Fields::decimal(number)});
        if (part.empty() || part[0].empty())
            break;
        data.append(part[0]);
    }
    return data;
}

void Orbek50FiscalPrinter::downloadPicture(const Utils::Properties &input, Utils::Properties &,
                                           const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const int number = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_PICTURE_NUMBER), 0);
    unsigned long margin = 0, width = 0, height = 0;
    const Utils::CmdBuf data = readPictureSlot(number, margin, width, height);
    std::unique_ptr<Utils::Graphic::Image> image(Utils::Graphic::Image::create(width, height));
    const std::size_t rowBytes = height == 0 ? 0 : data.size() / height;
    for (unsigned long y = 0; rowBytes != 0 && y < height; ++y)
        for (unsigned long x = 0; x < width && x / 8 < rowBytes; ++x) {
            const bool black = (data[static_cast<int>(y * rowBytes + x / 8)] & (0x80 >> (x % 8))) != 0;
            image->setPixel(x, y, black ? Utils::Graphic::Pixel(0, 0, 0) : Utils::Graphic::Pixel(255, 255, 255));
        }
    image->save(file);
}

void Orbek50FiscalPrinter::clearPictures(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    if (const Utils::Property *number = optionalInput(input, LIBRVK_PARAM_PICTURE_NUMBER)) {
        queryFiscal('C', '2', {Orbek50Fields::decimal(static_cast<int>(number->asInteger()))});
        return;
    }
    const std::string folder = pictureStoreFolder();
    for (const std::wstring &name : numberedPictures(folder))
        std::remove((folder + "/" + Utils::Encodings::to_char(name, Utils::Encodings::UTF8)).c_str());
    int last = 0;
    for (int slot = 1; slot <= PICTURE_SLOTS_SCAN; ++slot) {
        try {
            queryFiscal('C', '3', {Orbek50Fields::text("1"), Orbek50Fields::decimal(slot)});
            last = slot;
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                break;
            throw;
        }
    }
    for (int slot = last; slot >= 0; --slot)
        queryFiscal('C', '2', {Orbek50Fields::decimal(slot)});
}

void Orbek50FiscalPrinter::uploadPictureMemory(const Utils::Properties &input, Utils::Properties &output,
                                               const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const double scale = pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT));
    std::unique_ptr<Utils::Graphic::Image> image = loadPicture(file);
    scalePicture(*image, scale);
    if (doGetPixLineLength() < image->width())
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    storePicture(*image, output);
}

void Orbek50FiscalPrinter::storePicture(const Utils::Graphic::Image &image, Utils::Properties &output)
{
    const std::string folder = pictureStoreFolder();
    const std::vector<std::wstring> names = numberedPictures(folder);
    const long number = names.empty() ? 1 : std::wcstol(names.back().c_str(), nullptr, 10) + 1;
    image.save(Utils::Encodings::to_wchar(folder + "/" + std::to_string(number) + ".bmp", Utils::Encodings::UTF8));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_PICTURE_NUMBER, static_cast<unsigned>(number)));
}

void Orbek50FiscalPrinter::printPictureByNumber(const Utils::Properties &input, Utils::Properties &,
                                                const Utils::Properties &)
{
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_PICTURE_NUMBER).asInteger());
    const int alignment = pictureAlignmentOf(optionalInput(input, LIBRVK_PARAM_ALIGNMENT));
    const int margin = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const int defer = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE);
    const std::string path = pictureStoreFolder() + "/" + std::to_string(number) + ".bmp";
    std::unique_ptr<Utils::Graphic::Image> image;
    try {
        image = loadPicture(Utils::Encodings::to_wchar(path, Utils::Encodings::UTF8));
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_FILE_NOT_FOUND)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_PICTURE_NUMBER, std::wstring());
        throw;
    }
    const unsigned long line = doGetPixLineLength();
    if (line < image->width())
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    if (margin < 0 || line < image->width() + static_cast<unsigned long>(margin))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_LEFT_MARGIN, std::wstring());
    const int offset = pictureOffset(line, image->width(), margin, alignment);
    printOrDeferPicture(std::move(image), offset, alignment, defer);
}

void Orbek50FiscalPrinter::printOrDeferPicture(std::unique_ptr<Utils::Graphic::Image> image, int offset, int alignment,
                                               int defer)
{
    if (defer == LIBRVK_DEFER_NONE) {
        doPrintPicture(*image, offset);
        return;
    }
    if (defer != LIBRVK_DEFER_PRE && defer != LIBRVK_DEFER_POST)
        return;
    auto item = std::make_unique<Receipt::ItemPicture>();
    item->setOffset(offset);
    item->setAlignment(static_cast<librvk_alignment>(alignment));
    item->setPicture(image.release());
    (defer == LIBRVK_DEFER_PRE ? preDocumentItems : postDocumentItems).push_back(std::move(item));
}

namespace {

// A pixel buffer (a byte per pixel, rows of `width` from the top, non-zero black) as an image;
// bytes past the last whole row are not used.
std::unique_ptr<Utils::Graphic::Image> pixelBufferImage(const Utils::Property &widthInput,
                                                        const Utils::Property &bufferInput)
{
    const unsigned long width = static_cast<unsigned long>(widthInput.asInteger());
    const Utils::CmdBuf pixels = bufferInput.asArray();
    const unsigned long height = width == 0 ? 0 : pixels.size() / width;
    std::unique_ptr<Utils::Graphic::Image> image(Utils::Graphic::Image::create(width, height));
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x)
            image->setPixel(x, y,
                            pixels.constData()[x + y * width] ? Utils::Graphic::Pixel(0, 0, 0)
                                                              : Utils::Graphic::Pixel(255, 255, 255));
    return image;
}

}

void Orbek50FiscalPrinter::printPixelBuffer(const Utils::Properties &input, Utils::Properties &,
                                            const Utils::Properties &)
{
    const Utils::Property &width = requiredInput(input, LIBRVK_PARAM_WIDTH);
    const Utils::Property &buffer = requiredInput(input, LIBRVK_PARAM_PIXEL_BUFFER);
    const int alignment = pictureAlignmentOf(optionalInput(input, LIBRVK_PARAM_ALIGNMENT));
    const int margin = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const Utils::Property *repeatInput = optionalInput(input, LIBRVK_PARAM_REPEAT_NUMBER);
    const unsigned repeat = repeatInput ? static_cast<unsigned>(repeatInput->asInteger()) : 1;
    const int defer = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_DEFER), LIBRVK_DEFER_NONE);
    std::unique_ptr<Utils::Graphic::Image> image = pixelBufferImage(width, buffer);
    scalePicture(*image, pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT)));
    const unsigned long line = doGetPixLineLength();
    if (line < image->width())
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    if (margin < 0 || line < image->width() + static_cast<unsigned long>(margin))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_LEFT_MARGIN, std::wstring());
    const int offset = pictureOffset(line, image->width(), margin, alignment);
    if (repeat > 1) {
        // The copies stacked one under the other; a height the printer could never take is refused.
        const unsigned long rows = image->height();
        if (rows != 0 && repeat > PICTURE_MEMORY_PIXELS * 64 / rows)
            throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
        std::unique_ptr<Utils::Graphic::Image> copies(Utils::Graphic::Image::create(image->width(), rows * repeat));
        for (unsigned k = 0; k < repeat; ++k)
            for (unsigned long y = 0; y < rows; ++y)
                for (unsigned long x = 0; x < image->width(); ++x)
                    copies->setPixel(x, k * rows + y, image->pixel(x, y));
        image = std::move(copies);
    }
    printOrDeferPicture(std::move(image), offset, alignment, defer);
}

void Orbek50FiscalPrinter::uploadPixelBuffer(const Utils::Properties &input, Utils::Properties &output,
                                             const Utils::Properties &)
{
    const Utils::Property &width = requiredInput(input, LIBRVK_PARAM_WIDTH);
    const Utils::Property &buffer = requiredInput(input, LIBRVK_PARAM_PIXEL_BUFFER);
    const int margin = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_LEFT_MARGIN), 0);
    const Utils::Property *overwrite = optionalInput(input, LIBRVK_PARAM_OVERWRITE);
    std::unique_ptr<Utils::Graphic::Image> image = pixelBufferImage(width, buffer);
    scalePicture(*image, pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT)));
    int number = 0;
    doUploadPicture(*image, number, margin, overwrite ? overwrite->asBool() : true);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_PICTURE_NUMBER, static_cast<unsigned>(number)));
}

void Orbek50FiscalPrinter::uploadPixelBufferCliche(const Utils::Properties &input, Utils::Properties &output,
                                                   const Utils::Properties &user)
{
    uploadPixelBuffer(input, output, user);
}

void Orbek50FiscalPrinter::uploadPixelBufferMemory(const Utils::Properties &input, Utils::Properties &output,
                                                   const Utils::Properties &)
{
    const Utils::Property &width = requiredInput(input, LIBRVK_PARAM_WIDTH);
    const Utils::Property &buffer = requiredInput(input, LIBRVK_PARAM_PIXEL_BUFFER);
    std::unique_ptr<Utils::Graphic::Image> image = pixelBufferImage(width, buffer);
    scalePicture(*image, pictureScaleOf(optionalInput(input, LIBRVK_PARAM_SCALE_PERCENT)));
    if (doGetPixLineLength() < image->width())
        throw Utils::Exception(LIBRVK_ERROR_PICTURE_TOO_BIG, std::wstring());
    storePicture(*image, output);
}

void Orbek50FiscalPrinter::downloadPixelBuffer(const Utils::Properties &input, Utils::Properties &output,
                                               const Utils::Properties &)
{
    const int number = pictureIntegerOr(optionalInput(input, LIBRVK_PARAM_PICTURE_NUMBER), 0);
    unsigned long margin = 0, width = 0, height = 0;
    const Utils::CmdBuf data = readPictureSlot(number, margin, width, height);
    Utils::CmdBuf pixels(static_cast<int>(width * height));
    const std::size_t rowBytes = height == 0 ? 0 : data.size() / height;
    for (unsigned long y = 0; rowBytes != 0 && y < height; ++y)
        for (unsigned long x = margin; x < width && x / 8 < rowBytes; ++x)
            if (data.constData()[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
                pixels[static_cast<int>(y * width + x)] = 0xFF;
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_PIXEL_BUFFER, pixels));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_WIDTH, static_cast<unsigned>(width)));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_HEIGHT, static_cast<unsigned>(height)));
}

}
