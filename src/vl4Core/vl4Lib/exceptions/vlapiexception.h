#pragma once

#include "exceptions/networkexception.h"

// A failed call of the cloud API; its error body may carry an API error code
// ("code") and a detail text ("message").
class VLAPIException : public NetworkException
{
public:
    // `httpStatus`: the answer's HTTP status, 0 when there was no answer.
    VLAPIException(QNetworkReply::NetworkError error, const QJsonObject& errorBody, int httpStatus = 0)
        : NetworkException(error, 1, QJsonObject()), m_errorBody(errorBody), m_httpStatus(httpStatus) {}
    VL_EXCEPTION_PROTOCOL(VLAPIException)

    QString message() const override;
    QString description() const override;

    // The API error code: 500 for a null "code", 0 when it is absent or not a whole number.
    int code() const;
    const QJsonObject& errorBody() const { return m_errorBody; }
    int httpStatus() const { return m_httpStatus; }

private:
    QJsonObject m_errorBody;
    int m_httpStatus = 0;
};
