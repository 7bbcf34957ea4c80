/*
 * Compresses a text in one deflate call into a buffer sized up front, with zlib failures reported
 * as test expectations.
 */
#include "gzipbody.h"

#include <gtest/gtest.h>

#include <zlib.h>

QByteArray gzipBody(const QByteArray& text)
{
    z_stream stream{};
    // 15 is the largest window; the added 16 makes zlib write a gzip header and trailer.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}
