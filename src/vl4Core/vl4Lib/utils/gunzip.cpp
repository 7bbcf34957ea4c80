#include "utils/gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

QByteArray gunzip(const QByteArray& compressed)
{
    if (compressed.size() <= 4)
        return {};

    z_stream stream{};
    // 15 window bits plus 16: the gzip format only.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};

    constexpr int ChunkSize = 8192;
    char chunk[ChunkSize];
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
    const auto* input = reinterpret_cast<const Bytef*>(compressed.constData());
    qsizetype remaining = compressed.size();
    for (;;) {
        if (stream.avail_in == 0 && remaining > 0) {
            const auto take = std::min<qsizetype>(remaining, std::numeric_limits<uInt>::max());
            stream.next_in = const_cast<Bytef*>(input + (compressed.size() - remaining));
            stream.avail_in = uInt(take);
            remaining -= take;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = ChunkSize;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) {
            inflateEnd(&stream);
            return {};
        }
        const int produced = ChunkSize - int(stream.avail_out);
        result.append(chunk, produced);
        if (status == Z_STREAM_END) {
            inflateEnd(&stream);
            return result;
        }
        // No progress possible: the input ended before the gzip end marker.
        if (status == Z_BUF_ERROR || (stream.avail_in == 0 && remaining == 0 && stream.avail_out != 0)) {
            inflateEnd(&stream);
            return {};
        }
    }
}
