#pragma once

#include <QString>
#include <QUrl>

// The rules for the addresses of a remote-support session: the session's
// token goes only over an encrypted channel (https, wss) — plain http or ws
// only to a loopback address, for tests — and the channels the server names
// in its room reply must be on the server the session was asked of, so that
// input and video control come from nowhere else.
class RemoteSupportUrls
{
public:
    // Whether a request to the URL may carry the session's token.
    static bool mayCarryToken(const QUrl& url);
    // Whether the URL names the same host as the configured server.
    static bool sameServer(const QUrl& url, const QUrl& server);
    // Whether the host is a loopback address (127.0.0.0/8 or ::1, as a literal).
    static bool isLoopback(const QString& host);
};
