#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The datagrams of one JPEG frame on the UDP video channel. Each carries a
// 16-byte header, all numbers unsigned big-endian:
//   0 "IMG0" | 4 frame id (32 bits) | 8 chunk index (16) | 10 chunk count (16)
//   | 12 Unix seconds of the frame, low 32 bits | 16 payload
// and up to ChunkSize bytes of the JPEG from index × ChunkSize on. An empty
// JPEG still makes one datagram (a header with no payload).
class FrameDatagram
{
public:
    static constexpr int ChunkSize = 1200;
    static constexpr int HeaderSize = 16;
    static constexpr char Magic[] = "IMG0";

    static quint16 chunkCount(qsizetype jpegSize);
    // The datagram of chunk `index` of the frame.
    static QByteArray chunk(const QByteArray& jpeg, quint32 frameId, quint16 index, quint16 count, quint32 seconds);
    // Every datagram of the frame, in order.
    static QList<QByteArray> frame(const QByteArray& jpeg, quint32 frameId, quint32 seconds);
};
