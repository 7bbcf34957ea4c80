#pragma once

#include "devices/shared/appexception.h"

#include <QJsonObject>

namespace KktPrintingShared {

// An HTTP or network failure of a device request. The message is chosen by
// the QNetworkReply error code; the flag and the body are carried for the
// catcher.
class NetworkException : public AppException
{
public:
    NetworkException(int error, int flag, const QJsonObject& body);
    KPS_EXCEPTION_PROTOCOL(NetworkException)

    QString message() const override;
    QString description() const override;

    int error() const { return m_error; }
    int flag() const { return m_flag; }
    QJsonObject body() const { return m_body; }
    // Nothing that could be taken for the request reached the network: no
    // connection was made for it, or the network layer never took the whole
    // request (a device never gets it whole).
    bool unsent() const { return m_unsent; }
    void setUnsent(bool unsent) { m_unsent = unsent; }

private:
    int m_error;
    int m_flag;
    QJsonObject m_body;
    bool m_unsent = false;
};

} // namespace KktPrintingShared
