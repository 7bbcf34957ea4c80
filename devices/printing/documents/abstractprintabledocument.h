#pragma once

#include "devices/printing/documents/docelement.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QVariant>

namespace Printing {

// A printable document: an ordered list of elements (text, separator,
// table, picture, barcode, QR code) with a kind that routes it to printers
// (2 pre-check, 4 kitchen ticket, 8 X and warehouse reports, 16 card slip,
// 255 test page, 129 EGAIS receipt) and the kitchen department of a ticket.
// Filled once by init(), then shared read-only by the printers (held by
// QSharedPointer); it owns its elements.
class AbstractPrintableDocument
{
public:
    AbstractPrintableDocument(int kind, const QString& currency);
    AbstractPrintableDocument(const AbstractPrintableDocument&) = delete;
    AbstractPrintableDocument& operator=(const AbstractPrintableDocument&) = delete;
    virtual ~AbstractPrintableDocument();

    // Fills the elements; the future finishes when the list is complete.
    virtual QFuture<void> init() = 0;
    // The document as label text for a ZPL printer; empty here.
    virtual QString toZpl(int option, QSize labelSize) const;

    // Appends an element, which the document then owns.
    void append(DocElement* element) { elements.append(element); }

    // Hundredths as units, ".", two digits and the currency; negative amounts
    // keep their sign (-1234 gives "-12.34" and the currency). Sums are
    // carried in 64 bits, so a total beyond an int prints as it is.
    QString formatMoney(qint64 amount) const;
    // Three decimals; with stripZeros the trailing zeros and point go.
    QString formatQuantity(bool stripZeros, double quantity) const;
    // "now", or a text in "yyyy-MM-ddThh:mm" or "yyyy-MM-dd hh:mm", written in
    // the format; any other text comes back unchanged.
    QString formatDateTime(const QVariant& value, const QString& format) const;
    // Unix seconds as local date and time in the format.
    QString reformatDateTime(qint64 seconds, const QString& format) const;

    // The document drawn `width` pixels wide through its HTML form.
    QImage toImage(int width, QImage::Format format) const;
    // The HTML page that toImage draws.
    QString toHtml() const;

    QString currency;
    QList<DocElement*> elements;
    int kind;
    int departmentId = 0;
};

} // namespace Printing

Q_DECLARE_METATYPE(QSharedPointer<Printing::AbstractPrintableDocument>)
