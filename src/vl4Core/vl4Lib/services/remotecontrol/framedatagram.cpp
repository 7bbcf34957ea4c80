/*
 * Cuts a JPEG into numbered datagrams that can each be read without the others, since every one
 * repeats the frame id and the chunk count. frame() builds the whole list, while chunk() builds a
 * single datagram for a caller that sends them one by one.
 */
#include "services/remotecontrol/framedatagram.h"

#include <QtEndian>

#include <algorithm>

quint16 FrameDatagram::chunkCount(qsizetype jpegSize)
{
    // Rounds up: 2500 bytes give 3699 / 1200 = 3 chunks, 2400 give exactly 2.
    const quint16 count = quint16((jpegSize + ChunkSize - 1) / ChunkSize);
    return count == 0 ? 1 : count;
}

QByteArray FrameDatagram::chunk(const QByteArray& jpeg, quint32 frameId, quint16 index, quint16 count,
                                quint32 seconds)
{
    const qsizetype from = qsizetype(index) * ChunkSize;
    // The last chunk is short: index 2 of 2500 bytes starts at 2400 and takes 100. An index past
    // the end gives 0, so only the header is made.
    const qsizetype length = std::max<qsizetype>(0, std::min<qsizetype>(ChunkSize, jpeg.size() - from));
    QByteArray datagram;
    datagram.reserve(HeaderSize + length);
    datagram.append(Magic, 4);
    uchar number[4];
    qToBigEndian<quint32>(frameId, number);
    datagram.append(reinterpret_cast<const char*>(number), 4);
    qToBigEndian<quint16>(index, number);
    datagram.append(reinterpret_cast<const char*>(number), 2);
    qToBigEndian<quint16>(count, number);
    datagram.append(reinterpret_cast<const char*>(number), 2);
    qToBigEndian<quint32>(seconds, number);
    datagram.append(reinterpret_cast<const char*>(number), 4);
    if (length > 0)
        datagram.append(jpeg.constData() + from, length);
    return datagram;
}

QList<QByteArray> FrameDatagram::frame(const QByteArray& jpeg, quint32 frameId, quint32 seconds)
{
    const quint16 count = chunkCount(jpeg.size());
    QList<QByteArray> datagrams;
    datagrams.reserve(count);
    for (quint16 index = 0; index < count; ++index)
        datagrams << chunk(jpeg, frameId, index, count, seconds);
    return datagrams;
}
