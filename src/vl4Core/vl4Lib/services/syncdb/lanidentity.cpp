/*
 * Derives a terminal's network name from its device uuid and checks the form of such names;
 * nothing is kept between calls.
 */
#include "services/syncdb/lanidentity.h"

#include <QRegularExpression>
#include <QUuid>

namespace LanIdentity {

namespace {

// The namespace of the venue's LAN ids (a UUID of this product's own).
const QUuid& lanNamespace()
{
    // Another namespace would change every LAN id derived here.
    static const QUuid ns(QStringLiteral("3b8f6c2e-9d41-4a7e-b5c0-1e6d2f9a7c48"));
    return ns;
}

} // namespace

QString lanId(const QString& deviceUuid)
{
    if (deviceUuid.isEmpty())
        return {};
    return QUuid::createUuidV5(lanNamespace(), deviceUuid).toString(QUuid::WithoutBraces);
}

QString senderId(const QString& shortName, const QString& deviceUuid)
{
    // An empty device uuid leaves nothing after the dash, a form isValidSenderId rejects.
    return QStringLiteral("%1-%2").arg(shortName, lanId(deviceUuid));
}

bool isValidSenderId(const QString& id)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{1,8}-[A-Za-z0-9][A-Za-z0-9._-]*")));
    // The length is tested first, so an overlong text never reaches the expression.
    return !id.isEmpty() && id.size() <= MaxSenderIdLength && form.match(id).hasMatch();
}

} // namespace LanIdentity
