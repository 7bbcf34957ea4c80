#pragma once

#include "exceptions/appexception.h"

#include <QJsonObject>
#include <QNetworkReply>

// A failed network exchange: a QNetworkReply::NetworkError or one of the
// application's own codes.
class NetworkException : public AppException
{
public:
    // An answer sent with a content encoding other than none or gzip.
    static constexpr int UnknownContentEncoding = 5001;
    // An answer that does not parse as JSON.
    static constexpr int MalformedAnswer = 5002;
    // A redirect to another origin (scheme, host, port), not followed.
    static constexpr int ForeignRedirect = 5003;

    NetworkException(QNetworkReply::NetworkError error, int subCode, const QJsonObject& body)
        : m_error(int(error)), m_subCode(subCode), m_body(body) {}
    NetworkException(int error, int subCode, const QJsonObject& body)
        : m_error(error), m_subCode(subCode), m_body(body) {}
    VL_EXCEPTION_PROTOCOL(NetworkException)

    QString message() const override;
    QString description() const override { return {}; }

    int error() const { return m_error; }
    int subCode() const { return m_subCode; }
    const QJsonObject& body() const { return m_body; }

private:
    int m_error;
    int m_subCode;
    QJsonObject m_body;
};
