#pragma once

#include <QByteArray>

// The body of a sync-db reply as it was received, not yet inflated or read:
// `contentEncoding` is "gzip" or empty (plain JSON text).
struct SyncReplyBody
{
    QByteArray body;
    QByteArray contentEncoding;
};
