/*
 * Frees a document's elements, writes money, quantities and times as text, and renders the
 * finished list. Rendering has one path: toHtml and toImage each build a new HtmlPage from this
 * document, and toImage then lays that HTML out and paints it. Nothing is kept between calls, so a
 * rendering shows the elements present at that moment and has to wait until the list is filled.
 */
#include "devices/printing/documents/abstractprintabledocument.h"

#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/html/htmlpage.h"
#include "devices/shared/formathundredths.h"

#include <QDateTime>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

namespace Printing {

namespace {

// DocElement's destructor is protected and not virtual, so an element has to be deleted as the
// structure its kind names. A new kind needs its own case, because the default branch frees
// nothing.
void deleteElement(DocElement* element)
{
    switch (element->kind) {
    case Text:
        delete static_cast<DocText*>(element);
        break;
    case Line:
        delete static_cast<DocLine*>(element);
        break;
    case Table:
        delete static_cast<DocTable*>(element);
        break;
    case Picture:
        delete static_cast<DocPicture*>(element);
        break;
    case Barcode:
        delete static_cast<DocBarcode*>(element);
        break;
    case QrCode:
        delete static_cast<DocQrCode*>(element);
        break;
    default:
        break;
    }
}

} // namespace

AbstractPrintableDocument::AbstractPrintableDocument(int documentKind, const QString& currencyText)
    : currency(currencyText), kind(documentKind)
{
}

AbstractPrintableDocument::~AbstractPrintableDocument()
{
    for (DocElement* element : std::as_const(elements))
        deleteElement(element);
}

QString AbstractPrintableDocument::toZpl(int, QSize) const
{
    return {};
}

QString AbstractPrintableDocument::formatMoney(qint64 amount) const
{
    return formatHundredths(amount) + currency;
}

QString AbstractPrintableDocument::formatQuantity(bool stripZeros, double quantity) const
{
    QString text = QString::number(quantity, 'f', 3);
    if (stripZeros) {
        // Zeros go first, then a point left bare: 1.500 becomes 1.5, while 10.000 becomes "10."
        // and then 10. The point keeps the zeros of the whole part out of the match.
        static const QRegularExpression zeros(QStringLiteral("0+$"));
        static const QRegularExpression point(QStringLiteral("\\.$"));
        text.remove(zeros);
        text.remove(point);
    }
    return text;
}

QString AbstractPrintableDocument::formatDateTime(const QVariant& value, const QString& format) const
{
    const QString text = value.toString();
    QDateTime at;
    if (text == QLatin1String("now")) {
        at = QDateTime::currentDateTime();
    } else {
        at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'hh:mm"));
        if (!at.isValid())
            at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
        // A text with seconds fits neither pattern, so it comes back as it was.
        if (!at.isValid())
            return text;
    }
    return at.toString(format);
}

QString AbstractPrintableDocument::reformatDateTime(qint64 seconds, const QString& format) const
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(format);
}

QString AbstractPrintableDocument::toHtml() const
{
    return HtmlPage(*this).toHtml();
}

QImage AbstractPrintableDocument::toImage(int width, QImage::Format format) const
{
    QTextDocument page;
    page.setDocumentMargin(0);
    page.setTextWidth(width);
    page.setHtml(HtmlPage(*this, &page).toHtml());
    QImage image(width, int(page.size().height()) + 40, format);
    if (image.isNull())
        return image;
    // A new QImage has uninitialised pixels; the fill also leaves the 40 extra rows below the
    // content white.
    image.fill(Qt::white);
    QPainter painter(&image);
    page.drawContents(&painter);
    painter.end();
    return image;
}

} // namespace Printing
