#include "devices/printing/escpos/escposencoder.h"

#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/escpos/posline.h"
#include "devices/printing/escpos/pospicture.h"
#include "devices/printing/escpos/postext.h"
#include "devices/printing/escpos/rasterimage.h"
#include "devices/printing/symbolimage.h"
#include "devices/shared/codepagetext.h"

#include <QPainter>
#include <QTextCodec>

namespace Printing {

namespace {

// Qt::AlignCenter is compared whole, so a value with just one of its two flags, such as
// Qt::AlignHCenter, prints at the left.
int posAlignment(int qtAlignment)
{
    if (qtAlignment == Qt::AlignCenter)
        return 1;
    if (qtAlignment == Qt::AlignRight)
        return 2;
    return 0;
}

// Bold is carried as double width and big as double height, so both together give 3. appendRows
// counts on this when it allows 24 dots for a bold character.
int posSize(bool bold, bool big)
{
    return (bold ? 1 : 0) + (big ? 2 : 0);
}

// The encoding has to match the page number that textReset sends, or the bytes print as other
// characters. Latin-1 is the fallback when Qt has no such codec.
QByteArray toCodePage(const QString& text)
{
    static QTextCodec* codec = QTextCodec::codecForName("IBM 866");
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

// A document's text with stand-ins for what PC866 lacks, before the lines are
// laid out: a stand-in may be longer than its character ("..." for "…").
QString fittedToPc866(const QString& text)
{
    static const KktPrintingShared::CodePageText pc866("IBM 866");
    return pc866.fitted(text);
}

void appendRows(const QList<DocTableRow>& rows, int style, int depth, int paperWidthPx,
                QList<QSharedPointer<PosPrimitive>>& out)
{
    for (const DocTableRow& row : rows) {
        const QString indent(2 * depth, QLatin1Char(' '));
        const int size = posSize(row.bold, row.big);
        const QString name = fittedToPc866(row.name);
        const QString value = fittedToPc866(row.value);
        if (style == 1) {
            const int width = qMax(1, paperWidthPx / (row.bold ? 24 : 12));
            const QString start = indent + name;
            QString line;
            if (value.isEmpty()) {
                line = start;
            } else if (start.isEmpty()) {
                line = value;
            } else {
                // On 384 dots a normal row has 32 columns and a bold one 16. A normal row with the
                // name "Tea" and the value "100.00" gets 32 - 3 - 6 = 23 spaces. A pair too long
                // for the line still gets one space between its parts.
                const qsizetype gap = width - start.size() - value.size();
                line = start + QString(gap > 0 ? gap : 1, QLatin1Char(' ')) + value;
            }
            out.append(QSharedPointer<PosText>::create(line, 0, size));
        } else {
            if (!name.isEmpty())
                out.append(QSharedPointer<PosText>::create(indent + name, 0, size));
            if (!value.isEmpty())
                out.append(QSharedPointer<PosText>::create(value, 2, size));
        }
        appendRows(row.children, style, depth + 1, paperWidthPx, out);
    }
}

} // namespace

EscPosEncoder::EscPosEncoder(int paperWidthPx, int chunkDelayMs)
    : m_paperWidthPx(paperWidthPx), m_chunkDelayMs(chunkDelayMs)
{
}

// The id is used as an index, so the enum and the table must keep the same order. The explicit
// size preserves zero bytes inside a command.
QByteArray EscPosEncoder::command(EscPosCommandId id)
{
    const EscPosCommand& entry = escPosCommands[int(id)];
    return QByteArray(entry.bytes, qsizetype(entry.bytesSize));
}

QByteArray EscPosEncoder::textReset()
{
    return command(EscPosCommandId::textResetFirst) + char(codePage) + command(EscPosCommandId::textResetSecond);
}

QList<QSharedPointer<PosPrimitive>> EscPosEncoder::primitives(const AbstractPrintableDocument& document) const
{
    QList<QSharedPointer<PosPrimitive>> out;
    for (const DocElement* element : document.elements) {
        switch (element->kind) {
        case Text: {
            const auto* text = static_cast<const DocText*>(element);
            out.append(QSharedPointer<PosText>::create(fittedToPc866(text->text), posAlignment(text->alignment),
                                                       posSize(text->bold, text->big)));
            break;
        }
        case Line:
            out.append(QSharedPointer<PosLine>::create());
            break;
        case Table: {
            const auto* table = static_cast<const DocTable*>(element);
            appendRows(table->rows, table->style, 0, m_paperWidthPx, out);
            break;
        }
        case Picture: {
            const auto* picture = static_cast<const DocPicture*>(element);
            // A picture that cannot be decoded stays in the list with a null image and is passed
            // over in appendPicture, while barcodes and QR codes without an image are dropped
            // here.
            out.append(QSharedPointer<PosPicture>::create(
                PosPicture::fromDataUrl(picture->data, posAlignment(picture->alignment))));
            break;
        }
        case Barcode: {
            const auto* barcode = static_cast<const DocBarcode*>(element);
            const QImage image = SymbolImage::of(*barcode);
            if (!image.isNull())
                out.append(QSharedPointer<PosPicture>::create(image, posAlignment(barcode->alignment)));
            break;
        }
        case QrCode: {
            const auto* qr = static_cast<const DocQrCode*>(element);
            const QImage image = SymbolImage::of(*qr);
            if (!image.isNull())
                out.append(QSharedPointer<PosPicture>::create(image, posAlignment(qr->alignment)));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

QByteArray EscPosEncoder::textBytes(const PosText& text) const
{
    static const EscPosCommandId alignments[] = {EscPosCommandId::alignLeft, EscPosCommandId::alignCenter,
                                                 EscPosCommandId::alignRight};
    static const EscPosCommandId sizes[] = {EscPosCommandId::sizeNormal, EscPosCommandId::sizeDoubleWidth,
                                            EscPosCommandId::sizeDoubleHeight, EscPosCommandId::sizeDouble};
    // The bounds keep both array lookups valid whatever numbers the primitive carries.
    const int alignment = qBound(0, text.alignment, 2);
    QByteArray out = command(EscPosCommandId::fontA);
    out += command(alignments[alignment]);
    out += command(EscPosCommandId::emphasisOff);
    out += command(sizes[qBound(0, text.size, 3)]);
    out += toCodePage(alignment == 2 ? text.text + QStringLiteral("  ") : text.text);
    out += command(EscPosCommandId::lineFeed);
    return out;
}

// 0xC4 is the horizontal box line in PC866, so the separator depends on the page set by textReset.
// 384 dots give 32 of them.
QByteArray EscPosEncoder::lineBytes() const
{
    QByteArray out = command(EscPosCommandId::fontA);
    out += command(EscPosCommandId::alignLeft);
    out += command(EscPosCommandId::sizeNormal);
    out += QByteArray(qMax(0, m_paperWidthPx / 12), char(0xC4));
    out += char(13);
    out += command(EscPosCommandId::lineFeed);
    return out;
}

void EscPosEncoder::appendPicture(PrintJob& job, const PosPicture& picture) const
{
    if (!picture.image || picture.image->isNull() || m_paperWidthPx <= 0)
        return;
    const QImage& image = *picture.image;
    QImage canvas(m_paperWidthPx, image.height(), QImage::Format_RGB16);
    if (canvas.isNull())
        return;
    canvas.fill(Qt::white);
    int x = 0;
    // An image wider than the paper gets a negative offset here, so it loses its left side when
    // right-aligned and both sides when centred. A 100-dot image centred on 384 dots starts at
    // 142.
    if (picture.alignment == 2)
        x = m_paperWidthPx - image.width();
    else if (picture.alignment == 1)
        x = (m_paperWidthPx - image.width()) / 2;
    {
        // The block ends the painter before the canvas is packed.
        QPainter painter(&canvas);
        painter.drawImage(x, 0, image);
    }
    const QByteArray packed = RasterImage::pack(canvas);
    const int rowBytes = m_paperWidthPx / 8;

    QByteArray output = command(EscPosCommandId::pictureElementStart);
    // A height of 50 gives bands of 24, 24 and 2 rows.
    for (int row = 0; rowBytes > 0 && row < canvas.height(); row += bandRows) {
        const int rows = qMin(bandRows, canvas.height() - row);
        output += RasterImage::command(m_paperWidthPx, rows,
                                       QByteArrayView(packed).sliced(qsizetype(row) * rowBytes,
                                                                     qsizetype(rows) * rowBytes));
    }
    // Pieces are cut by size alone and may split a band, since together they form one byte stream.
    // 3000 bytes go as 1460, 1460 and 80, with the delay on the first two and none on the last.
    for (qsizetype offset = 0; offset < output.size(); offset += pieceBytes) {
        const bool last = output.size() - offset <= pieceBytes;
        job.append(output.mid(offset, pieceBytes), last ? 0 : m_chunkDelayMs);
    }
    job.append(textReset());
}

PrintJob EscPosEncoder::textJob(const AbstractPrintableDocument& document) const
{
    PrintJob job;
    job.append(textReset());
    for (const QSharedPointer<PosPrimitive>& primitive : primitives(document)) {
        switch (primitive->kind) {
        case PosPrimitive::TextKind:
            job.append(textBytes(*static_cast<const PosText*>(primitive.data())));
            break;
        case PosPrimitive::LineKind:
            job.append(lineBytes());
            break;
        case PosPrimitive::PictureKind:
            appendPicture(job, *static_cast<const PosPicture*>(primitive.data()));
            break;
        default:
            break;
        }
    }
    job.append(command(EscPosCommandId::documentEndFeed) + command(EscPosCommandId::cut));
    return job;
}

PrintJob EscPosEncoder::imageJob(const AbstractPrintableDocument& document) const
{
    return imageJob(document.toImage(m_paperWidthPx, QImage::Format_RGB16));
}

// Expects an image as wide as the paper, because the row length comes from m_paperWidthPx and not
// from the image. An empty packing leaves just the start and end commands.
PrintJob EscPosEncoder::imageJob(const QImage& image) const
{
    PrintJob job;
    const QByteArray packed = RasterImage::pack(image);
    const int rowBytes = m_paperWidthPx / 8;
    job.append(command(EscPosCommandId::pictureModeStart));
    if (rowBytes > 0 && !packed.isEmpty()) {
        // Chunks hold whole rows: at 384 dots a row is 48 bytes, so 33 rows, or 1584 bytes, fit
        // the budget, and 100 rows go as 33, 33, 33 and 1. The minimum of one row keeps the loop
        // advancing when a single row exceeds the budget.
        const int rowsPerChunk = qMax(1, imageChunkBudget / rowBytes);
        const qsizetype chunkBytes = qsizetype(rowBytes) * rowsPerChunk;
        for (qsizetype offset = 0; offset < packed.size(); offset += chunkBytes) {
            const qsizetype bytes = qMin(chunkBytes, packed.size() - offset);
            const int rows = bytes == chunkBytes ? rowsPerChunk : int(bytes / rowBytes);
            job.append(RasterImage::command(m_paperWidthPx, rows, QByteArrayView(packed).sliced(offset, bytes)));
        }
    }
    job.append(command(EscPosCommandId::pictureModeEnd));
    return job;
}

} // namespace Printing
