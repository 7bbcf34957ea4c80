#include "appidentity.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#ifndef VL_ORGANIZATION_DOMAIN
#define VL_ORGANIZATION_DOMAIN "velmora.app"
#endif

namespace AppIdentity {

const char* organizationDomain()
{
    return VL_ORGANIZATION_DOMAIN;
}

void apply(QCoreApplication& app)
{
    QCoreApplication::setOrganizationName(QString::fromUtf8(OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromUtf8(organizationDomain()));
    QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(ApplicationVersion));
    app.setProperty("VERSION_CODE", QString::fromUtf8(VersionCode));
    app.setProperty("SHORT_APP_NAME", QString::fromUtf8(ShortAppName));
    app.setProperty("LONG_APP_NAME", QString::fromUtf8(LongAppName));
}

} // namespace AppIdentity
