/*
 * Collects a job's bytes into pieces that break only where a pause is wanted.
 */
#include "devices/printing/transport/printjob.h"

namespace Printing {

void PrintJob::append(const QByteArray& bytes, int pauseAfterMs)
{
    // Appending A with pause 0, B with 50 and C with 0 gives two pieces: AB with pause 50, then C.
    if (!pieces.isEmpty() && pieces.last().pauseAfterMs == 0) {
        pieces.last().bytes += bytes;
        pieces.last().pauseAfterMs = pauseAfterMs;
        return;
    }
    pieces.append({bytes, pauseAfterMs});
}

QByteArray PrintJob::bytes() const
{
    QByteArray all;
    all.reserve(size());
    for (const Piece& piece : pieces)
        all += piece.bytes;
    return all;
}

qsizetype PrintJob::size() const
{
    qsizetype total = 0;
    for (const Piece& piece : pieces)
        total += piece.bytes.size();
    return total;
}

} // namespace Printing
