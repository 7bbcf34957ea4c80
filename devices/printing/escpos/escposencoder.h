#pragma once

#include "devices/printing/escpos/posprimitive.h"
#include "devices/printing/transport/printjob.h"
#include "devices/tables/escpos-commands.h"

#include <QImage>
#include <QList>
#include <QSharedPointer>

namespace Printing {

class AbstractPrintableDocument;
class PosPicture;
class PosText;

// Turns documents into the bytes of an ESC/POS receipt printer `paperWidthPx`
// dots wide: as text (code page PC866, font A, 12 dots per character), with
// pictures in 24-row raster bands, or as one picture of the whole document.
// Texts print characters that PC866 lacks as their stand-ins ("р" for "₽",
// '"' for "«"); the primitives carry the texts with the stand-ins.
class EscPosEncoder
{
public:
    static constexpr int codePage = 17;
    static constexpr int bandRows = 24;
    static constexpr int pieceBytes = 1460;
    static constexpr int imageChunkBudget = 1600;

    EscPosEncoder(int paperWidthPx, int chunkDelayMs);

    static QByteArray command(EscPosCommandId id);

    QList<QSharedPointer<PosPrimitive>> primitives(const AbstractPrintableDocument& document) const;
    // The text mode: the text reset, every primitive, two feeds and the cut.
    PrintJob textJob(const AbstractPrintableDocument& document) const;
    // The picture mode: the document drawn through its HTML form.
    PrintJob imageJob(const AbstractPrintableDocument& document) const;
    PrintJob imageJob(const QImage& image) const;

    QByteArray textBytes(const PosText& text) const;
    QByteArray lineBytes() const;
    // A picture element: its bands in 1460-byte pieces with the chunk delay
    // after each, then the text reset.
    void appendPicture(PrintJob& job, const PosPicture& picture) const;
    // ESC @, ESC R 0, ESC t 17, ESC c 3 4, ESC c 4 0, GS ! 0.
    static QByteArray textReset();

private:
    int m_paperWidthPx;
    int m_chunkDelayMs;
};

} // namespace Printing
