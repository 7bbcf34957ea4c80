/*
 * Turns the elements of a printable document into the JSON objects a driver library prints,
 * keeping their order. The walk over the elements picks a builder by each element's kind, and
 * tables are unfolded recursively into plain text lines. The builders can also be called on their
 * own, since they depend only on their arguments and on the dialect, code page and barcode naming
 * function fixed at construction.
 */
#include "devices/kkt/jsonprintitems.h"

#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/shared/printpixels.h"

namespace Kkt {

using KktPrintingShared::alignmentName;

// The dialect is copied, but its strings are plain pointers: wordWrap is read again for every
// text, so it must outlive this object. barcodeName must hold a callable, as it is called without
// a check.
JsonPrintItems::JsonPrintItems(const JsonPrintDialect& dialect, BarcodeName barcodeName)
    : m_dialect(dialect), m_codePage(dialect.codePage), m_barcodeName(std::move(barcodeName))
{
}

QJsonObject JsonPrintItems::text(const QString& text, int qtAlignment, int wrap, bool doubleWidth, bool doubleHeight) const
{
    // Indexed by the Wrap values, so the order here must follow that enum. A wrap outside 0 to 2
    // still sends the key, with an empty text.
    const QString wraps[] = {QStringLiteral("none"), QStringLiteral("chars"), QLatin1String(m_dialect.wordWrap)};
    QJsonObject item{
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), m_codePage.fitted(text)},
        {QStringLiteral("wrap"), wrap >= 0 && wrap <= 2 ? wraps[wrap] : QString()},
        {QStringLiteral("alignment"), alignmentName(qtAlignment)},
        {QStringLiteral("doubleWidth"), doubleWidth},
        {QStringLiteral("doubleHeight"), doubleHeight},
    };
    if (m_dialect.fontAlways)
        item.insert(QStringLiteral("font"), 0);
    return item;
}

QJsonObject JsonPrintItems::rule(bool doubleWidth, bool doubleHeight, QChar fill)
{
    // The fill character does not pass through the code page fitting that other texts get.
    return {
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), QString(doubleWidth ? 32 : 64, fill)},
        {QStringLiteral("wrap"), QStringLiteral("none")},
        {QStringLiteral("doubleWidth"), doubleWidth},
        {QStringLiteral("doubleHeight"), doubleHeight},
    };
}

QJsonObject JsonPrintItems::barcode(const QByteArray& data, const QString& typeName, int qtAlignment, int height) const
{
    // The bytes are read as UTF-8. The scale depends on the exact name "QR"; any other name gets
    // the barcode scale.
    return {
        {QStringLiteral("type"), QStringLiteral("barcode")},
        {QStringLiteral("barcode"), QString::fromUtf8(data)},
        {QStringLiteral("barcodeType"), typeName},
        {QStringLiteral("height"), height},
        {QStringLiteral("alignment"), alignmentName(qtAlignment)},
        {QStringLiteral("scale"), typeName == QLatin1String("QR") ? m_dialect.qrScale : m_dialect.barcodeScale},
        {QStringLiteral("printText"), false},
    };
}

QJsonObject JsonPrintItems::pixels(const QImage& picture, int maximumWidth, int qtAlignment) const
{
    if (picture.isNull())
        return rule(false, false);
    // The dialect's limit replaces the element's width, even when it is the larger: 500 against
    // 300 gives 500. With no dialect limit and a width of 300, a 600x200 picture becomes 300x100.
    // Narrower pictures are never enlarged.
    const int widest = m_dialect.pixelsMaxWidth > 0 ? m_dialect.pixelsMaxWidth : maximumWidth;
    const QImage fitted =
        widest > 0 && picture.width() > widest ? picture.scaledToWidth(widest, Qt::SmoothTransformation) : picture;
    // The width must be that of the scaled picture, because the pixels go out as one flat run
    // without a height.
    return {
        {QStringLiteral("type"), QStringLiteral("pixels")},
        {QStringLiteral("pixels"), QString::fromLatin1(KktPrintingShared::darkPixels(fitted).toBase64())},
        {QStringLiteral("width"), fitted.width()},
        {QStringLiteral("scale"), m_dialect.pixelsScale},
        {QStringLiteral("alignment"), alignmentName(qtAlignment)},
    };
}

QJsonArray JsonPrintItems::items(const QList<Printing::DocElement*>& elements, QString* error) const
{
    QJsonArray out;
    for (const Printing::DocElement* element : elements) {
        // The casts below are unchecked, so kind must match the element's real type.
        switch (element->kind) {
        case Printing::Text: {
            const auto& line = *static_cast<const Printing::DocText*>(element);
            // Bold is expressed as double width and big as double height.
            out.append(text(line.text, line.alignment, WrapWords, line.bold, line.big));
            break;
        }
        case Printing::Line:
            out.append(rule(false, false, QLatin1Char('_')));
            break;
        case Printing::Table:
            for (const Printing::DocTableRow& row : static_cast<const Printing::DocTable*>(element)->rows)
                tableRowItems(out, row, 0);
            break;
        case Printing::Picture: {
            const auto& picture = *static_cast<const Printing::DocPicture*>(element);
            out.append(pixels(KktPrintingShared::documentPicture(picture.data), picture.width, picture.alignment));
            break;
        }
        case Printing::Barcode: {
            const auto& code = *static_cast<const Printing::DocBarcode*>(element);
            QString refusal;
            const QString type = m_barcodeName(code, &refusal);
            if (type.isEmpty()) {
                // A text already in the caller's string is kept, so it should come in empty. The
                // remaining elements are still converted.
                if (error && error->isEmpty())
                    *error = refusal;
                break;
            }
            out.append(barcode(code.text, type, code.alignment, code.height));
            break;
        }
        case Printing::QrCode: {
            const auto& qr = *static_cast<const Printing::DocQrCode*>(element);
            out.append(barcode(qr.text, QStringLiteral("QR"), qr.alignment, qr.height));
            break;
        }
        // Other kinds are skipped without setting an error.
        default:
            break;
        }
    }
    return out;
}

void JsonPrintItems::tableRowItems(QJsonArray& items, const Printing::DocTableRow& row, int depth) const
{
    // Name and value become separate items, the value following right-aligned. Only names are
    // indented, two spaces a level: a grandchild at depth 2 gets four.
    if (!row.name.isEmpty())
        items.append(text(QString(2 * depth, QLatin1Char(' ')) + row.name, Qt::AlignLeft, WrapWords, row.bold, row.big));
    if (!row.value.isEmpty())
        items.append(text(row.value, Qt::AlignRight, WrapWords, row.bold, row.big));
    for (const Printing::DocTableRow& child : row.children)
        tableRowItems(items, child, depth + 1);
}

} // namespace Kkt
