#pragma once

#include <QByteArray>

#include <memory>

// Inflates the first member of a gzip stream piece by piece, so that a large
// body never has to be held inflated whole: each read() hands back the next
// bytes of the inflated text. What follows the first member is ignored, as
// gunzip() ignores it. The compressed bytes are not copied: they must outlive
// the stream.
class GunzipStream
{
public:
    explicit GunzipStream(const QByteArray& compressed);
    ~GunzipStream();
    GunzipStream(const GunzipStream&) = delete;
    GunzipStream& operator=(const GunzipStream&) = delete;

    // Up to `max` next bytes of the inflated text into `to`: their count, 0
    // once the member has ended (its check sum verified), -1 when the body
    // is not gzip, is corrupt or ends before the member does (then every
    // later read gives -1 too).
    qsizetype read(char* to, qsizetype max);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
