#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"

#include <QStringList>

// A built document as lines of text: a text element as its text ("*" in
// front when bold, "!" when large), a separator as "---", a table row as
// "name | value" indented by two spaces per level, a picture as
// "[picture <data>]", a QR code as "[qr <payload>]".
inline void appendRows(QStringList& out, const QList<Printing::DocTableRow>& rows, int depth)
{
    for (const Printing::DocTableRow& row : rows) {
        out << QString(2 * depth, QLatin1Char(' ')) + row.name + QStringLiteral(" | ") + row.value;
        appendRows(out, row.children, depth + 1);
    }
}

inline QStringList documentLines(const Printing::AbstractPrintableDocument& doc)
{
    QStringList out;
    for (const Printing::DocElement* element : doc.elements) {
        switch (element->kind) {
        case Printing::Text: {
            const auto* text = static_cast<const Printing::DocText*>(element);
            out << QString(text->bold ? QStringLiteral("*") : QString()) + (text->big ? QStringLiteral("!") : QString())
                       + text->text;
            break;
        }
        case Printing::Line:
            out << QStringLiteral("---");
            break;
        case Printing::Table:
            appendRows(out, static_cast<const Printing::DocTable*>(element)->rows, 0);
            break;
        case Printing::Picture:
            out << QStringLiteral("[picture %1]").arg(QString::fromLatin1(static_cast<const Printing::DocPicture*>(element)->data.left(30)));
            break;
        case Printing::QrCode:
            out << QStringLiteral("[qr %1]").arg(QString::fromUtf8(static_cast<const Printing::DocQrCode*>(element)->text));
            break;
        default:
            out << QStringLiteral("[element %1]").arg(element->kind);
        }
    }
    return out;
}
