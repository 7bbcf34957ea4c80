#include "utils/gunzip.h"

#include "utils/gunzipstream.h"

#include <algorithm>

QByteArray gunzip(const QByteArray& compressed)
{
    if (compressed.size() <= 4)
        return {};

    QByteArray result;
    // The stream's last four bytes give the inflated size (modulo 2^32): room
    // for it is taken at once, so that a large body is not copied again and
    // again while it grows. The figure comes from outside: it is only a hint,
    // never above what deflate can reach from this input, nor above 512 MiB.
    {
        const auto* tail = reinterpret_cast<const uchar*>(compressed.constData() + compressed.size() - 4);
        const qint64 stated = qint64(tail[0]) | qint64(tail[1]) << 8 | qint64(tail[2]) << 16 | qint64(tail[3]) << 24;
        const qint64 reachable = qint64(compressed.size()) * 1032;
        constexpr qint64 MaxHint = qint64(512) * 1024 * 1024;
        result.reserve(qsizetype(std::min({stated, reachable, MaxHint})));
    }
    GunzipStream stream(compressed);
    constexpr qsizetype ChunkSize = 8192;
    char chunk[ChunkSize];
    for (;;) {
        const qsizetype produced = stream.read(chunk, ChunkSize);
        if (produced < 0)
            return {};
        if (produced == 0)
            return result;
        result.append(chunk, produced);
    }
}
