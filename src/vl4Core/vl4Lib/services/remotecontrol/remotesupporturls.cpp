/*
 * Judges addresses by the text of the URL alone, without a name lookup.
 */
#include "services/remotecontrol/remotesupporturls.h"

#include <QHostAddress>

bool RemoteSupportUrls::isLoopback(const QString& host)
{
    // setAddress() accepts only literals, so the name "localhost" is not a loopback here and plain
    // http to it is refused.
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    return address.isLoopback();
}

bool RemoteSupportUrls::mayCarryToken(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return isLoopback(url.host());
    return false;
}

bool RemoteSupportUrls::sameServer(const QUrl& url, const QUrl& server)
{
    if (!url.isValid() || !server.isValid() || url.host().isEmpty())
        return false;
    // Port and scheme are not compared; another port on the same host passes.
    return url.host().compare(server.host(), Qt::CaseInsensitive) == 0;
}
