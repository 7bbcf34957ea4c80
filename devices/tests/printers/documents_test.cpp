// The printable document: money, quantity and date texts, its HTML form
// (escaped texts, only data-URL pictures, nested table rows) and its picture.

#include "devices/printing/escpos/rasterimage.h"
#include "devices/printing/printingexception.h"

#include "stubbarcoderenderer.h"
#include "testdocument.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTextDocument>

#include <limits>

// The amount is a whole number of hundredths: 1234 gives 12.34. The case -5 shows why the sign
// needs care: -5 / 100 is 0, which has lost the minus, yet the text must be -0.05. The lowest
// qint64 has no positive counterpart, so a plain negation of the amount would overflow there.
TEST(PrintableDocument, MoneyKeepsItsSign)
{
    const TestDocument doc(2, QStringLiteral("₽"));
    const std::pair<qint64, const char*> cases[] = {
        {0, "0.00₽"},    {5, "0.05₽"},       {100, "1.00₽"},   {1234, "12.34₽"},
        {-5, "-0.05₽"},  {-1234, "-12.34₽"}, {-100, "-1.00₽"},
        {2147483647, "21474836.47₽"},        {-2147483647 - 1, "-21474836.48₽"},
        // Sums of a shift or a bill beyond an int.
        {4000000000, "40000000.00₽"},        {-4000000005, "-40000000.05₽"},
        {std::numeric_limits<qint64>::max(), "92233720368547758.07₽"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08₽"},
    };
    // The table holds narrow UTF-8 literals, hence fromUtf8 before the comparison. The streamed
    // amount names the failing row.
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(doc.formatMoney(amount), QString::fromUtf8(text)) << amount;
}

TEST(PrintableDocument, QuantityDateAndTimeTexts)
{
    const TestDocument doc;
    // With true the text is the shortest one. Trailing zeros go only after the decimal point, so
    // 10.0 stays "10" and does not shrink to "1".
    EXPECT_EQ(doc.formatQuantity(true, 2.0), QStringLiteral("2"));
    EXPECT_EQ(doc.formatQuantity(true, 1.5), QStringLiteral("1.5"));
    EXPECT_EQ(doc.formatQuantity(true, 10.0), QStringLiteral("10"));
    EXPECT_EQ(doc.formatQuantity(true, 0.0), QStringLiteral("0"));
    // With false the text keeps three decimals, zeros included.
    EXPECT_EQ(doc.formatQuantity(false, 1.5), QStringLiteral("1.500"));

    const QString format = QStringLiteral("dd.MM.yyyy");
    EXPECT_EQ(doc.formatDateTime(QStringLiteral("2024-05-01T10:30"), format), QStringLiteral("01.05.2024"));
    EXPECT_EQ(doc.formatDateTime(QStringLiteral("2024-05-01 10:30"), format), QStringLiteral("01.05.2024"));
    // A format of date fields alone keeps this comparison independent of the time of day.
    EXPECT_EQ(doc.formatDateTime(QStringLiteral("now"), format), QDate::currentDate().toString(format));
    // A text that is no date comes back unchanged instead of turning into an empty string.
    EXPECT_EQ(doc.formatDateTime(QStringLiteral("abc"), format), QStringLiteral("abc"));
    // A QDateTime built from a date and a time is local time. The seconds are turned back into
    // local time as well, so the expected text holds in whatever time zone the test runs.
    const QDateTime at(QDate(2024, 3, 8), QTime(9, 5));
    EXPECT_EQ(doc.reformatDateTime(at.toSecsSinceEpoch(), QStringLiteral("dd.MM.yyyy hh:mm")),
              QStringLiteral("08.03.2024 09:05"));
}

TEST(PrintableDocument, HtmlEscapesTextsAndTakesOnlyDataPictures)
{
    StubBarcodeRenderer renderer;
    TestDocument doc;
    // The text carries markup and a line break at once: the brackets must come out escaped and the
    // break as a non-breaking space. The two flags, bold and big, show up as weight 700 and size
    // 200%.
    doc.text(QStringLiteral("<img src='file:///etc/passwd'>\nнапиток"), Qt::AlignRight, true, true);
    doc.append(new Printing::DocPicture("file:///etc/passwd", 10, 10, Qt::AlignCenter));
    doc.append(new Printing::DocPicture(pngDataUrl(leftBlackImage(4, 4, 2)), 4, 4, Qt::AlignCenter));
    // The nested rows are filled from the inside out, because a row handed over by value would not
    // see children added to it afterwards.
    Printing::DocTableRow row{QStringLiteral("Суп & <хлеб>"), QStringLiteral("1"), {}, true, false};
    Printing::DocTableRow child{QStringLiteral("соль"), QString(), {}, false, false};
    child.children.append({QStringLiteral("перец"), QString(), {}, false, true});
    row.children.append(child);
    doc.append(new Printing::DocTable(1, {row}));
    doc.append(new Printing::DocQrCode("unreadable", 10, 10));
    const QString html = doc.toHtml();

    // Two spellings are accepted because an apostrophe inside element text may be escaped or left
    // as it is; the brackets must be escaped in both.
    EXPECT_TRUE(html.contains(QStringLiteral("<div style='text-align:right;font-weight:700;font-size:200%;color: black;'>"
                                             "&lt;img src=&#x27;file:///etc/passwd&#x27;&gt;&nbsp;напиток</div>"))
                || html.contains(QStringLiteral("<div style='text-align:right;font-weight:700;font-size:200%;color: black;'>"
                                                "&lt;img src='file:///etc/passwd'&gt;&nbsp;напиток</div>")))
        << html.toStdString();
    // The double quote matters here: the escaped text rightly still contains src= followed by
    // file:, so a search without the quote would hit it.
    EXPECT_FALSE(html.contains(QStringLiteral("src=\"file:")));
    // Three elements could have made an image, the file path, the data URL and the unreadable QR
    // code, but just the data URL does.
    EXPECT_EQ(html.count(QStringLiteral("<img src=\"data:image/png;base64,")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("Суп &amp; &lt;хлеб&gt;")));
    // This row sits two levels below the top one, and its indent adds up to 32 pixels. Its last
    // flag, big, gives the 200% in the next check.
    EXPECT_TRUE(html.contains(QStringLiteral("padding-left:32px;text-align:left;\">перец")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td style=\"color:black;font-size:200%;padding-left:32px;")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><style>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>")));
}

TEST(PrintableDocument, PictureIsAsWideAsAskedAndFortyPixelsTallerThanItsPage)
{
    const TestDocument empty;
    const QImage blank = empty.toImage(384, QImage::Format_RGB16);
    QTextDocument page;
    // The reference page needs the picture's own layout: Qt's default document margin is not zero
    // and would change both the line width and the height that the 40 pixels are added to.
    page.setDocumentMargin(0);
    page.setTextWidth(384);
    page.setHtml(empty.toHtml());
    EXPECT_EQ(blank.width(), 384);
    EXPECT_EQ(blank.height(), int(page.size().height()) + 40);
    EXPECT_EQ(blank.format(), QImage::Format_RGB16);

    TestDocument ticket;
    ticket.text(QStringLiteral("Заказ"), Qt::AlignCenter, true, true).separator().text(QStringLiteral("Борщ"));
    const QImage drawn = ticket.toImage(576, QImage::Format_RGB16);
    EXPECT_EQ(drawn.width(), 576);
    EXPECT_GT(drawn.height(), blank.height());
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            dark += qGray(drawn.pixel(x, y)) < 128;
    // A loose lower bound, since the number of dark pixels depends on the fonts of the system.
    EXPECT_GT(dark, 100);
}

TEST(PrintableDocument, PictureCarriesTheBarcodesAsTheRendererDrewThem)
{
    StubBarcodeRenderer renderer;
    TestDocument doc;
    doc.append(new Printing::DocQrCode("https://tips.example/7", 40, 40, Qt::AlignLeft));
    const QImage drawn = doc.toImage(200, QImage::Format_RGB16);
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            dark += qGray(drawn.pixel(x, y)) < 128;
    // An exact 1600 also rules out scaling and smoothing, as grey edges would move the count.
    EXPECT_EQ(dark, 40 * 40) << "the renderer's black 40 x 40 block, and nothing else";
    EXPECT_TRUE(doc.toHtml().contains(QStringLiteral("<img src=\"data:image/png;base64,")));
}

TEST(PrintableDocument, PrintingExceptionTexts)
{
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, "Принтер не выбран", "Проверьте настройки принтера"},
        {1, "Принтер не подключен", "Проверьте принтер"},
        {2, "Настройки принтера не найдены", ""},
        {4, "Невозможно создать документ, данные повреждены", "Проверьте базу данных"},
        {6, "Нет элементов для печати", ""},
        {9, "Неизвестная ошибка принтера", ""},
    };
    for (const auto& [type, message, description] : cases) {
        const PrintingException e(type);
        EXPECT_EQ(e.message(), QString::fromUtf8(message));
        EXPECT_EQ(e.description(), QString::fromUtf8(description));
    }
}

TEST(PrintableDocument, PictureDotsAreQtsOwnDithering)
{
    // The printers dither the 16-bit picture themselves; the dots are those
    // of Qt's conversion to its one-bit format.
    StubBarcodeRenderer renderer;
    TestDocument ticket;
    ticket.text(QStringLiteral("Заказ №1234"), Qt::AlignCenter, true, true).separator();
    for (int i = 0; i < 12; ++i)
        ticket.text(QStringLiteral("%1. Суп дня, порция x%2").arg(i).arg(i % 3 + 1), i % 2 ? Qt::AlignLeft : Qt::AlignRight);
    ticket.append(new Printing::DocPicture(pngDataUrl(leftBlackImage(90, 30, 45)), 90, 30, Qt::AlignCenter));
    // 384 and 576 fill whole bytes; 580 does not. It needs (580 + 7) / 8 = 73 bytes, with just
    // four dots in the last one.
    for (int width : {384, 576, 580}) {
        QImage picture = ticket.toImage(width, QImage::Format_RGB16);
        // Greys, not only black and white, so that the dithering shows.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, qRgb((x * 7 + y) % 256, (x * 3) % 256, (y * 11) % 256));
        const QImage mono = picture.convertToFormat(QImage::Format_Mono);
        const int rowBytes = (width + 7) / 8;
        QByteArray expected;
        for (int y = 0; y < mono.height(); ++y) {
            // QImage pads its scan lines to four bytes, so a 580-dot line takes 76 bytes. Copying
            // rowBytes leaves the padding out.
            QByteArray row(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
            // The unused low bits of the last byte have no defined value in the QImage, while the
            // packed rows have them clear. For 580 dots the mask is 0xFF << 4, cut to 0xF0.
            if (width % 8)
                row[rowBytes - 1] = char(uchar(row[rowBytes - 1]) & uchar(0xFF << (8 - width % 8)));
            expected += row;
        }
        // The bytes are compared without inversion, which holds only if a set bit means black on
        // both sides.
        ASSERT_EQ(qGray(mono.color(1)), 0) << "colour 1 is black in Qt's one-bit pictures";
        EXPECT_EQ(Printing::RasterImage::pack(picture), expected) << width;
    }
}
