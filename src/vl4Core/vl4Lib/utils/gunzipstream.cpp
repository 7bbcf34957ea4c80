/*
 * Drives one zlib inflate stream across calls: the constructor sets it up, each read() resumes it
 * where the last one stopped, and the destructor releases it. zlib's own position in the input
 * stays in State between reads, while `fed` marks how much of the body has been offered to it.
 * Once `ended` or `failed` is set, read() no longer calls zlib.
 */
#include "utils/gunzipstream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

struct GunzipStream::State
{
    const QByteArray& compressed;
    z_stream stream{};
    qsizetype fed = 0; // compressed bytes handed to zlib so far
    // True once inflateInit2() has succeeded; only then does the destructor owe zlib an
    // inflateEnd().
    bool open = false;
    bool ended = false;
    bool failed = false;

    explicit State(const QByteArray& body) : compressed(body) {}
};

GunzipStream::GunzipStream(const QByteArray& compressed) : m_state(std::make_unique<State>(compressed))
{
    // 15 window bits plus 16: the gzip format only.
    m_state->open = inflateInit2(&m_state->stream, 15 + 16) == Z_OK;
    // As gunzip(): a body of four bytes or fewer is not a gzip stream.
    m_state->failed = !m_state->open || compressed.size() <= 4;
}

GunzipStream::~GunzipStream()
{
    if (m_state->open)
        inflateEnd(&m_state->stream);
}

qsizetype GunzipStream::read(char* to, qsizetype max)
{
    State& s = *m_state;
    if (s.failed)
        return -1;
    if (s.ended || max <= 0)
        return 0;
    z_stream& stream = s.stream;
    stream.next_out = reinterpret_cast<Bytef*>(to);
    stream.avail_out = uInt(std::min<qsizetype>(max, std::numeric_limits<uInt>::max()));
    const uInt room = stream.avail_out;
    // inflate() can take in input, such as the gzip header, without giving a byte, so it runs
    // until there is output, an end or a fault.
    for (;;) {
        if (stream.avail_in == 0 && s.fed < s.compressed.size()) {
            const auto take = std::min<qsizetype>(s.compressed.size() - s.fed, std::numeric_limits<uInt>::max());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.compressed.constData() + s.fed));
            stream.avail_in = uInt(take);
            s.fed += take;
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(room - stream.avail_out);
        if (status == Z_STREAM_END) {
            s.ended = true;
            return produced;
        }
        if (status == Z_STREAM_ERROR || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) {
            s.failed = true;
            return -1;
        }
        // Bytes inflated just before a truncated end are handed out first; the next read() then
        // reports the failure.
        if (produced > 0)
            return produced;
        // No progress possible: the input ended before the gzip end marker.
        if (status == Z_BUF_ERROR || (stream.avail_in == 0 && s.fed == s.compressed.size())) {
            s.failed = true;
            return -1;
        }
    }
}
