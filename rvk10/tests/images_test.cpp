// Images and barcodes: the white rule, rows for the device, BMP and PNG files (a PNG written
// here by libpng), dithering, geometry, and barcode texts by type.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>

#include "transports/barcode.h"
#include "transports/bmp_codec.h"
#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/os_utils.h"

using namespace Rvk10::Utils;
using namespace Rvk10::Utils::Graphic;

namespace {

// Exercises the picture and barcode classes on small samples whose right answers can be counted by
// hand. Pictures are either drawn pixel by pixel or written to the documents folder first and then
// loaded by path, so loading is tested on real files. The file names are fixed and a later run
// overwrites them; each test uses names of its own. Failures are compared as driver error codes,
// which errorOf takes from the thrown exception.
std::wstring documents(const std::string &name)
{
    return Encodings::to_wchar(OSUtils::documentsFilePath(name), Encodings::UTF8);
}

// A colour PNG: left half light gray (200), right half dark gray (60), written by libpng.
std::wstring writeGrayPng(const std::string &name, unsigned width, unsigned height)
{
    // Three bytes per pixel with no padding between rows: at width 40, pixel (20, 1) starts at
    // byte 3 * (1 * 40 + 20) = 180.
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            std::memset(&rgb[3 * (y * width + x)], x < width / 2 ? 200 : 60, 3);
    png_image image;
    // libpng's simplified interface wants the structure zeroed, its opaque pointer included, and
    // the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    const std::string path = OSUtils::documentsFilePath(name);
    // A row stride of 0 tells libpng that the rows are tightly packed, and RGB needs no colour
    // map. EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
    return Encodings::to_wchar(path, Encodings::UTF8);
}

// Gives 0 when nothing is thrown, so a comparison with an error code also fails if the action
// succeeds. Exceptions of other types pass through to gtest.
int errorOf(const std::function<void()> &action)
{
    try {
        action();
        return 0;
    } catch (const Exception &e) {
        return e.code();
    }
}

}

TEST(Images, TheWhiteRuleAndRowsForTheDevice)
{
    EXPECT_TRUE(Pixel(128, 128, 128).isWhite());
    EXPECT_FALSE(Pixel(127, 127, 127).isWhite());
    EXPECT_EQ(Pixel(0x123456).color(), 0x123456);
    // Red weighs 0.299 in the usual luma formula: 255 * 0.299 = 76.2, cut to 76. A plain average
    // would give 85.
    EXPECT_EQ(Pixel(255, 0, 0).gray(), 76);

    std::unique_ptr<Image> image(Image::create(10, 3));
    EXPECT_EQ(image->getLine(0).buffer(), std::vector<unsigned char>(10, 0)) << "new images are white";
    image->setPixel(2, 1, Pixel(127, 127, 127));
    image->setPixel(3, 1, Pixel(128, 128, 128));
    // A device row has one byte per pixel, 1 for dark and 0 for white. Of the two pixels set above
    // only the 127 one is dark, so only byte 2 changes.
    std::vector<unsigned char> row(10, 0);
    row[2] = 1;
    EXPECT_EQ(image->getLine(1).buffer(), row);
    // Rows above and below the picture come back blank and at full width, not as an error.
    EXPECT_EQ(image->getLine(-1).buffer(), std::vector<unsigned char>(10, 0));
    EXPECT_EQ(image->getLine(3).buffer(), std::vector<unsigned char>(10, 0));

    // One zero side makes the whole image invalid: it reports no size, ignores resize and cannot
    // be saved.
    std::unique_ptr<Image> invalid(Image::create(0, 5));
    EXPECT_EQ(invalid->width(), 0u);
    invalid->resize(3, 3);
    EXPECT_EQ(invalid->height(), 0u);
    EXPECT_EQ(errorOf([&] { invalid->save(documents("invalid.bmp")); }), LIBRVK_ERROR_FILE_NOT_FOUND);
}

TEST(Images, BmpFilesKeepTheirPaletteAndSavingIsAlwaysBmp)
{
    Raster raster;
    // Nine pixels need a second byte in a one-bit row, so column 8 checks the step over the byte
    // border.
    raster.width = 9;
    raster.height = 2;
    raster.oneBit = true;
    const std::uint8_t red[3] = {200, 0, 0};
    const std::uint8_t blue[3] = {0, 0, 90};
    std::memcpy(raster.palette[0], blue, 3);
    std::memcpy(raster.palette[1], red, 3);
    raster.indices = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    const std::vector<std::uint8_t> file = BmpCodec::writeOneBit(raster);
    const std::string path = OSUtils::documentsFilePath("two-colours.bmp");
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    // The file must be closed before it is loaded below, or its bytes could still sit in the
    // stream's buffer.
    std::fclose(out);

    std::unique_ptr<Image> image(Image::create(Encodings::to_wchar(path, Encodings::UTF8)));
    EXPECT_EQ(image->width(), 9u);
    EXPECT_EQ(image->height(), 2u);
    // Column 0 has index 0 in the top row and 1 in the row below, so a picture loaded upside down
    // would be red here.
    EXPECT_EQ(image->pixel(0, 0), Pixel(0, 0, 90));
    EXPECT_EQ(image->pixel(1, 0), Pixel(200, 0, 0));
    EXPECT_EQ(image->pixel(8, 1), Pixel(0, 0, 90)) << "rows come back top first";

    image->save(documents("copy.png"));
    std::unique_ptr<Image> copy(Image::create(documents("copy.png")));
    EXPECT_EQ(copy->pixel(1, 0), Pixel(200, 0, 0)) << "a .png name still gets a bitmap";
    EXPECT_EQ(errorOf([] { Image::create(L"/nonexistent/picture.bmp"); }), LIBRVK_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(errorOf([] { Image::create(documents("../")); }), LIBRVK_ERROR_FILE_NOT_FOUND);
}

TEST(Images, ColourPicturesAreDitheredToOneBit)
{
    std::unique_ptr<Image> image(Image::create(writeGrayPng("gray.png", 40, 20)));
    ASSERT_EQ(image->width(), 40u);
    // Each half has 20 * 20 = 400 pixels. Gray 200 should leave about 55 / 255 of them dark, some
    // 86, and gray 60 about 195 / 255, some 306. The bounds are wide enough for different dither
    // patterns, but a plain threshold would give 0 and 400 and fail.
    int darkLeft = 0;
    int darkRight = 0;
    for (unsigned long y = 0; y < 20; ++y)
        for (unsigned long x = 0; x < 40; ++x) {
            const Pixel p = image->pixel(x, y);
            EXPECT_TRUE(p == Pixel(0, 0, 0) || p == Pixel(255, 255, 255));
            (x < 20 ? darkLeft : darkRight) += p.isWhite() ? 0 : 1;
        }
    // Gray 200 is about a fifth dark, gray 60 about three quarters.
    EXPECT_GT(darkLeft, 20);
    EXPECT_LT(darkLeft, 160);
    EXPECT_GT(darkRight, 240);
    EXPECT_LT(darkRight, 380);
}

TEST(Images, GeometryChanges)
{
    std::unique_ptr<Image> image(Image::create(4, 2));
    image->setPixel(0, 0, Pixel(0));
    image->setPixel(3, 1, Pixel(0));
    // Taken before the crop, so the rotation below starts from the full 4 by 2 picture with both
    // dark pixels.
    std::unique_ptr<Image> copy(image->copy());
    image->crop(10, 10);
    EXPECT_EQ(image->width(), 4u) << "no smaller: nothing cropped";
    // Each side is cut by itself: width goes from 4 to 2, while height stays 2 because 10 is
    // larger.
    image->crop(2, 10);
    EXPECT_EQ(image->width(), 2u);
    EXPECT_EQ(image->height(), 2u);
    // The margins are left, right, top, bottom: 2 + 1 + 2 = 5 wide and 2 + 3 + 4 = 9 high. The
    // dark pixel at (0, 0) moves to (1, 3).
    image->expand(1, 2, 3, 4);
    EXPECT_EQ(image->width(), 5u);
    EXPECT_EQ(image->height(), 9u);
    EXPECT_FALSE(image->pixel(1, 3).isWhite());
    EXPECT_TRUE(image->pixel(0, 0).isWhite());

    copy->rotate(90);
    EXPECT_EQ(copy->width(), 2u);
    EXPECT_EQ(copy->height(), 4u);
    int dark = 0;
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 2; ++x)
            dark += copy->pixel(x, y).isWhite() ? 0 : 1;
    EXPECT_EQ(dark, 2) << "a quarter turn moves pixels, it loses none";
    copy->resize(8, 16);
    EXPECT_EQ(copy->width(), 8u);
    EXPECT_EQ(copy->height(), 16u);
}

TEST(Barcodes, TextsByType)
{
    // By the EAN rule the digits in odd places add up to 24 and those in even places to 31; 24 + 3
    // * 31 = 117, so the check digit is 3.
    Barcode ean13(L"460123456789", LIBRVK_BT_EAN_13, true, LIBRVK_BC_DEFAULT, 0, 0, false, 50);
    EXPECT_EQ(ean13.modifiedText().size(), 13u) << "the check digit is computed";
    EXPECT_EQ(ean13.modifiedText().substr(0, 12), L"460123456789");
    ASSERT_NE(ean13.image(), nullptr);
    // An EAN-13 symbol is 95 modules wide, so even one dot per module passes 90.
    EXPECT_GT(ean13.image()->width(), 90u);
    EXPECT_FALSE(ean13.is2D());
    const std::wstring right = ean13.modifiedText();
    EXPECT_NO_THROW(Barcode(right, LIBRVK_BT_EAN_13, false, LIBRVK_BC_DEFAULT, 0, 0, false, 50));
    std::wstring wrong = right;
    // Changes only the check digit and keeps it a digit, with 9 going round to 0, so the refusal
    // can come only from the check.
    wrong.back() = wrong.back() == L'9' ? L'0' : static_cast<wchar_t>(wrong.back() + 1);
    EXPECT_EQ(errorOf([&] { Barcode(wrong, LIBRVK_BT_EAN_13, false, LIBRVK_BC_DEFAULT, 0, 0, false, 50); }),
              LIBRVK_ERROR_INVALID_BARCODE_PARAMS);
    EXPECT_EQ(errorOf([] { Barcode(L"12345678901234", LIBRVK_BT_EAN_13, false, LIBRVK_BC_DEFAULT, 0, 0, false, 50); }),
              LIBRVK_ERROR_INVALID_BARCODE_PARAMS);

    Barcode ean8(L"123", LIBRVK_BT_EAN_8, true, LIBRVK_BC_DEFAULT, 0, 0, false, 50);
    // Only seven digits are compared, since the eighth is the check digit.
    EXPECT_EQ(ean8.modifiedText().substr(0, 7), L"0000123") << "four leading zeros";

    // Asterisks are the start and stop signs of Code 39, so a pair around the text is not part of
    // the data.
    Barcode code39(L"*ABC*", LIBRVK_BT_CODE_39, true, LIBRVK_BC_DEFAULT, 0, 0, false, 50);
    EXPECT_EQ(code39.modifiedText(), L"ABC");
    EXPECT_EQ(errorOf([] { Barcode(L"*", LIBRVK_BT_CODE_39, false, LIBRVK_BC_DEFAULT, 0, 0, false, 50); }),
              LIBRVK_ERROR_INVALID_BARCODE_PARAMS)
        << "a lone asterisk stays as it is, and zint does not encode it";

    Barcode qr(L"https://example.invalid/receipt?n=1", LIBRVK_BT_QR, false, LIBRVK_BC_1, 0, 0, false, 0);
    EXPECT_TRUE(qr.is2D());
    EXPECT_EQ(qr.image()->width(), qr.image()->height());
    Barcode normal(L"ABC", LIBRVK_BT_CODE_128, false, LIBRVK_BC_DEFAULT, 0, 0, false, 20);
    Barcode inverted(L"ABC", LIBRVK_BT_CODE_128, false, LIBRVK_BC_DEFAULT, 0, 0, true, 20);
    // The loop below reads the same column of both pictures, so it needs equal widths.
    ASSERT_EQ(inverted.image()->width(), normal.image()->width());
    int same = 0;
    for (unsigned long x = 0; x < normal.image()->width(); ++x)
        same += normal.image()->pixel(x, 5).isWhite() == inverted.image()->pixel(x, 5).isWhite();
    EXPECT_EQ(same, 0) << "white bars on black";

    // Aztec has a constant of its own, yet it is refused with the same code as the number 99
    // below.
    EXPECT_EQ(errorOf([] { Barcode(L"x", LIBRVK_BT_AZTEC, false, LIBRVK_BC_DEFAULT, 0, 0, false, 10); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(errorOf([] { Barcode(L"x", static_cast<librvk_barcode_type>(99), false, LIBRVK_BC_DEFAULT, 0, 0, false, 10); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(errorOf([] { Barcode(L"ABC", LIBRVK_BT_ITF, false, LIBRVK_BC_DEFAULT, 0, 0, false, 10); }),
              LIBRVK_ERROR_INVALID_BARCODE_PARAMS)
        << "zint refuses letters in an interleaved 2 of 5";
}
