#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace KktPrintingShared {

// What the JSON-task drivers share to print pictures and aligned lines.

// One byte per pixel, rows from the top and pixels from the left: FFh for a
// dark pixel (11 R + 16 G + 5 B below 4096; alpha ignored), else 00h.
QByteArray darkPixels(const QImage& picture);

// The picture of a document's picture element: the Base64 part after the
// first comma of a data URL ("data:image/png;base64,..."), or, without a
// comma, the picture file it names. Null when it does not load.
QImage documentPicture(const QByteArray& source);

// The drivers' name of a Qt alignment: 1 "left", 2 "right", 132 (centred both
// ways) "center"; any other value has none (an empty text).
QString alignmentName(int qtAlignment);

} // namespace KktPrintingShared
