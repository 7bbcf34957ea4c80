#pragma once

#include <cstddef>
#include <sys/types.h>

// A parser of HTTP/1.x message heads (RFC 7230): the request or status line and the header
// fields, and a decoder of the chunked transfer coding. Nothing is copied: names, values,
// method, target and reason point into the caller's input. Results: the bytes of the head
// (> 0), -1 for a syntax error, -2 for an incomplete head.
namespace Rvk10::Utils {

struct HttpHeaderEntry {
    const char *name;
    std::size_t name_len;
    const char *value;
    std::size_t value_len;
};

struct HttpChunkedDecoder {
    std::size_t bytes_left_in_chunk;
    char consume_trailer;
    char _hex_count;
    char _state;
};

// last_len: the length of the same (shorter) input at the previous call, 0 the first time.
// num_headers: in, the capacity of headers; out, the count. A continuation line yields an entry
// with a null name.
int phr_parse_request(const char *buf, std::size_t len, const char **method, std::size_t *method_len, const char **path,
                      std::size_t *path_len, int *minor_version, HttpHeaderEntry *headers, std::size_t *num_headers,
                      std::size_t last_len);
int phr_parse_response(const char *buf, std::size_t len, int *minor_version, int *status, const char **msg,
                       std::size_t *msg_len, HttpHeaderEntry *headers, std::size_t *num_headers, std::size_t last_len);
int phr_parse_headers(const char *buf, std::size_t len, HttpHeaderEntry *headers, std::size_t *num_headers,
                      std::size_t last_len);

// Decodes in place across calls (zero-fill the decoder and set consume_trailer first). *bufsz:
// in, the bytes available; out, the bytes decoded. -2 while more input is needed, -1 for a
// malformed body, else the count of input bytes after the body (moved right after the data).
ssize_t phr_decode_chunked(HttpChunkedDecoder *decoder, char *buf, std::size_t *bufsz);
int phr_decode_chunked_is_in_data(HttpChunkedDecoder *decoder);

}
