#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

namespace KktPrintingShared {
class RequestAbort;
}

// The REST client of a Kassatka register: every operation is one POST of a
// JSON object to <address>/fr/api/v2/<operation>, answered by a JSON object
// whose "Response" carries "Error" (0 on success) and "ErrorMessages". Over
// HTTPS the client shows its certificate and sends "ClientId" and "Device";
// a refusal without a message of its own gets the text of its code. The
// register's certificate is always verified (against the system's
// authorities and, when given, the register's own authority file).
//
// The settings are taken once, before any request; requests may then be sent
// from any thread, each on a request thread of its own (AsyncHttpReply).
class KassatkaKkt_driver : public QObject
{
public:
    struct KassatkaAnswer
    {
        QString answer;    // the whole reply body; empty after a network error
        int errorCode = 0; // 0, the network layer's code, the register's "Error" or Kkt::AnswerCode::NotSupported (no path)
        QString error;
        // No reply that can be trusted came, though the request may have
        // reached the register: a connection lost after sending, a server
        // error status, a reply cut short, spoiled or not the register's
        // object. The register may have done the request (made its document);
        // the request is never sent again by itself.
        bool replyLost = false;
        // Nothing of the request can have reached the register: no
        // connection was made for it (refused, the name not resolved), or the
        // network layer never took it whole (no connection in time).
        bool unsent = false;
    };

    explicit KassatkaKkt_driver(QObject* parent = nullptr);

    // The address with its scheme, the client certificate and private key
    // files (PEM), the client id and the device name; `caCertificate` is an
    // optional file of authorities the register's certificate may be issued by.
    void setSettings(const QString& address, const QString& certificatePath, const QString& privateKeyPath,
                     const QString& userId, const QString& nameDevice, const QString& caCertificate = {});
    void setPassword(int value) { m_password = value; }
    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }

    QString baseAddress() const { return m_baseAddress; }
    bool isHttps() const { return m_https; }
    int password() const { return m_password; }
    bool hasClientCertificate() const { return !m_certificate.isNull() && !m_privateKey.isNull(); }

    // A no-operation request: true when the register answered it without error.
    QFuture<bool> checkConnection() const;
    // One request under a new "RequestId" (a body's own is replaced); a
    // request without a reply within the time-out fails the future with the
    // network exception of the time-out.
    QFuture<KassatkaAnswer> execTask(const QString& path, const QJsonObject& body) const;
    // Ends the requests in hand at once, as requests without a reply (the
    // network exception of a cancelled request); later ones go as usual.
    void abortRequests();
    // A new "RequestId": 36 lower-case characters without braces.
    static QString newRequestId();

    // The translated text of a register error code; empty for unknown codes.
    static QString registerErrorText(int code);
    // The register's error code of a reply's "Error": 0 when it is absent,
    // Kkt::AnswerCode::UnreadableReply when it is no whole number within an int (which toInt
    // would read as 0, success).
    static int errorCodeOf(const QJsonValue& error);
    // Decodes a reply body (exposed for the answer tests).
    static KassatkaAnswer decode(const QByteArray& body);

private:
    QString m_baseAddress;
    QString m_clientId;
    QString m_deviceName;
    bool m_https = false;
    const QString m_apiPath = QStringLiteral("/fr/api/v2/");
    QSslCertificate m_certificate;
    QSslKey m_privateKey;
    QList<QSslCertificate> m_authorities;
    int m_timeout = 30000;
    int m_password = 1;
    // What ends the requests in hand (abortRequests).
    std::shared_ptr<KktPrintingShared::RequestAbort> m_abort;
};
