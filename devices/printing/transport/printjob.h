#pragma once

#include <QByteArray>
#include <QList>

namespace Printing {

// The bytes of one print job in the order they are sent, in pieces: after a
// piece has left, the sender pauses for its pauseAfterMs before the next
// (the printer's time to take a picture band). Pieces without a pause are
// merged.
struct PrintJob
{
    struct Piece
    {
        QByteArray bytes;
        int pauseAfterMs = 0;
    };

    QList<Piece> pieces;

    void append(const QByteArray& bytes, int pauseAfterMs = 0);
    QByteArray bytes() const;
    qsizetype size() const;
};

} // namespace Printing
