// Barcodes and QR codes are drawn by libzint in the symbology asked for and
// read back by ZXing; a symbology documents may not use draws nothing.

#include "services/printing/qzxingbarcoderenderer.h"

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QString>

namespace {

struct Read
{
    std::string text;
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
};

Read readBack(const QImage& drawn)
{
    // A quiet zone around the symbol, as on paper, for the reader.
    QImage page(drawn.width() + 80, drawn.height() + 80, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    const QImage gray = drawn.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), page.scanLine(y + 40) + 40);
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                int(page.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view);
    return {result.isValid() ? result.text() : std::string(), result.format()};
}

TEST(BarcodeRenderer, EachSymbologyIsDrawnAsItselfAndReadsBack)
{
    Printing::QZXingBarcodeRenderer renderer;
    const QByteArray url = QByteArrayLiteral("https://netmonet.co/tip/10?o=3&s=900.00");
    const QImage qr = renderer.renderQrCode(url, 300, 300);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.size(), QSize(300, 300));
    Read read = readBack(qr);
    EXPECT_EQ(read.format, ZXing::BarcodeFormat::QRCode);
    EXPECT_EQ(read.text, url.toStdString());

    const struct
    {
        int symbology;
        const char* data;
        ZXing::BarcodeFormat format;
        const char* text;
    } cases[] = {
        {13, "460123456789", ZXing::BarcodeFormat::EAN13, "4601234567893"},
        {20, "ORDER-42", ZXing::BarcodeFormat::Code128, "ORDER-42"},
        {58, "Заказ 42", ZXing::BarcodeFormat::QRCode, "Заказ 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbology);
        const QImage drawn = renderer.renderBarcode(QByteArray(c.data), c.symbology, 600, 200);
        ASSERT_FALSE(drawn.isNull());
        read = readBack(drawn);
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(read.text, std::string(c.text));
    }
}

TEST(BarcodeRenderer, SizesAndRefusals)
{
    Printing::QZXingBarcodeRenderer renderer;
    EXPECT_EQ(renderer.renderQrCode("abc", 400, 200).size(), QSize(200, 200));
    EXPECT_EQ(renderer.renderQrCode("abc", 0, 200).size(), QSize(240, 240));
    EXPECT_TRUE(renderer.renderQrCode(QByteArray(), 100, 100).isNull());
    // A symbology no document may use, and data an EAN-13 cannot carry.
    EXPECT_TRUE(renderer.renderBarcode("460123456789", 999, 100, 100).isNull());
    EXPECT_TRUE(renderer.renderBarcode("not digits", 13, 100, 100).isNull());
}

} // namespace
