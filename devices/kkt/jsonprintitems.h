#pragma once

#include "devices/shared/codepagetext.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace Printing {
struct DocBarcode;
struct DocElement;
struct DocTableRow;
} // namespace Printing

namespace Kkt {

// How one JSON-task driver library reads print items: the name it gives
// wrapping at word boundaries, whether "font" goes with every text, the
// scales of barcodes, QR codes and pictures, the widest picture (0: the
// element's own width), and the code page the library prints texts in
// (a QTextCodec name).
struct JsonPrintDialect
{
    const char* wordWrap;
    bool fontAlways;
    int barcodeScale;
    int qrScale;
    int pixelsScale;
    int pixelsMaxWidth;
    const char* codePage;
};

// The print items ("text", "barcode", "pixels") of the JSON-task libraries:
// the lines of a printable document, of a receipt's extra lines and of a
// document sent as one picture. Alignment names: 1 "left", 2 "right", 132
// "center", anything else an empty text. Texts carry stand-ins for the
// characters the library's code page lacks ("р" for "₽").
class JsonPrintItems
{
public:
    enum Wrap { NoWrap = 0, WrapChars = 1, WrapWords = 2 };
    // The library's name of a barcode's symbology; empty (with the reason
    // in `refusal`) when the library cannot print it.
    using BarcodeName = std::function<QString(const Printing::DocBarcode& barcode, QString* refusal)>;

    JsonPrintItems(const JsonPrintDialect& dialect, BarcodeName barcodeName);

    // Text lines and tables wrap at words; a separator is a rule of "_";
    // pictures load from their data URL or file; barcodes and QR codes keep
    // their alignment and height. The first element the library cannot
    // print sets `error` and is left out.
    QJsonArray items(const QList<Printing::DocElement*>& elements, QString* error = nullptr) const;

    QJsonObject text(const QString& text, int qtAlignment, int wrap, bool doubleWidth, bool doubleHeight) const;
    // A line of 64 characters (32 in double width), not wrapped.
    static QJsonObject rule(bool doubleWidth, bool doubleHeight, QChar fill = QLatin1Char(' '));
    QJsonObject barcode(const QByteArray& data, const QString& typeName, int qtAlignment, int height) const;
    // One byte a pixel (FFh dark); a picture wider than `maximumWidth` (or
    // the dialect's widest) is scaled down; a null picture is a blank line.
    QJsonObject pixels(const QImage& picture, int maximumWidth, int qtAlignment) const;

private:
    void tableRowItems(QJsonArray& items, const Printing::DocTableRow& row, int depth) const;

    JsonPrintDialect m_dialect;
    KktPrintingShared::CodePageText m_codePage;
    BarcodeName m_barcodeName;
};

} // namespace Kkt
