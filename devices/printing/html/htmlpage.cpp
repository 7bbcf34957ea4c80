/*
 * Turns a printable document into one HTML string in two stages. The constructor walks the
 * document's elements once and converts each into an HtmlElement holding its own values; toHtml()
 * then joins their markup in the same order inside a fixed page frame. Barcode and QR code images
 * are drawn during the first stage, and one SymbolImages per page decides whether they become data
 * URLs or named resources of a rich-text document.
 */
#include "devices/printing/html/htmlpage.h"

#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/html/htmlimage.h"
#include "devices/printing/html/htmlline.h"
#include "devices/printing/html/htmltable.h"
#include "devices/printing/html/htmltext.h"
#include "devices/printing/symbolimage.h"

#include <QBuffer>
#include <QTextDocument>
#include <QUrl>

namespace Printing {

namespace {

// Where the images of barcodes and QR codes go: into the page as PNG data
// URLs, or to the rich-text document that draws the page.
struct SymbolImages
{
    QTextDocument* resources = nullptr;
    int count = 0;

    QString source(const QImage& image)
    {
        if (resources) {
            // The counter goes up before use, so the first image is "vl-symbol:1". Names must
            // differ within a page, as a later resource of the same name would replace the earlier
            // one. Numbering restarts with each HtmlPage, so a resources document should serve one
            // page.
            const QUrl name(QStringLiteral("vl-symbol:%1").arg(++count));
            resources->addResource(QTextDocument::ImageResource, name, image);
            return name.toString();
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }
};

std::unique_ptr<HtmlElement> imageOf(const QImage& image, int width, int height, int alignment, SymbolImages& images)
{
    // A symbol that could not be drawn yields no element, and the page goes on without it.
    if (image.isNull())
        return nullptr;
    auto html = std::make_unique<HtmlImage>();
    html->src = images.source(image);
    html->width = width;
    html->height = height;
    html->align = HtmlElement::alignName(alignment);
    return html;
}

std::unique_ptr<HtmlElement> htmlOf(const DocElement* element, SymbolImages& images)
{
    // The kind alone selects the static_cast, so an element's kind must match its real class.
    switch (element->kind) {
    case Text: {
        const auto* text = static_cast<const DocText*>(element);
        auto html = std::make_unique<HtmlText>();
        html->align = HtmlElement::alignName(text->alignment);
        html->fontWeight = text->bold ? 700 : 400;
        html->fontSizePercent = text->big ? 200 : 100;
        // Escaping comes first: the other way round, the ampersand of "&nbsp;" would itself be
        // escaped. "a<b", a line break and "c" become "a&lt;b&nbsp;c".
        html->text = text->text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("&nbsp;"));
        // An empty text is an empty line, as on a printer in text mode: an
        // empty block would take no height in the rich-text page.
        if (html->text.isEmpty())
            html->text = QStringLiteral("&nbsp;");
        return html;
    }
    case Line:
        return std::make_unique<HtmlLine>();
    case Table: {
        const auto* table = static_cast<const DocTable*>(element);
        auto html = std::make_unique<HtmlTable>();
        html->style = table->style;
        html->rows = table->rows;
        return html;
    }
    case Picture: {
        const auto* picture = static_cast<const DocPicture*>(element);
        const QString src = QString::fromUtf8(picture->data);
        // The prefix check is what keeps file paths and remote addresses out of the page; a
        // picture failing it is dropped without a message.
        if (!src.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
            return nullptr;
        auto html = std::make_unique<HtmlImage>();
        html->src = src;
        html->width = picture->width;
        html->height = picture->height;
        html->align = HtmlElement::alignName(picture->alignment);
        return html;
    }
    case Barcode: {
        const auto* barcode = static_cast<const DocBarcode*>(element);
        return imageOf(SymbolImage::of(*barcode), barcode->width, barcode->height, barcode->alignment, images);
    }
    case QrCode: {
        const auto* qr = static_cast<const DocQrCode*>(element);
        return imageOf(SymbolImage::of(*qr), qr->width, qr->height, qr->alignment, images);
    }
    default:
        return nullptr;
    }
}

} // namespace

HtmlPage::HtmlPage(const AbstractPrintableDocument& document, QTextDocument* resources)
{
    // Shared by all elements of this page, so that its counter runs on from one symbol to the
    // next.
    SymbolImages images{resources};
    for (const DocElement* element : document.elements) {
        // Null stands for an element with nothing to show or of an unhandled kind; m_elements
        // therefore never holds a null and toHtml() needs no check.
        if (std::unique_ptr<HtmlElement> html = htmlOf(element, images))
            m_elements.push_back(std::move(html));
    }
}

QString HtmlPage::toHtml() const
{
    QString body;
    for (const std::unique_ptr<HtmlElement>& element : m_elements)
        body += element->toHtml();
    return QStringLiteral("<html><style>  hr { height: 2px; background-color: #000000; width: 100%;}  body { "
                          "font-family: Helvetica; font-size: 23px;} </style><body>")
           + body + QStringLiteral("</body></html>");
}

} // namespace Printing
