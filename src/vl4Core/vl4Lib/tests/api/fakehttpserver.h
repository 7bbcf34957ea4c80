#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for the client tests. The client
// reaches it as its HTTP proxy, so every request arrives with its absolute
// URL (scheme, customer host and path) in the request line. With TLS enabled
// it also answers a CONNECT tunnel and then speaks TLS with the given
// certificate (requests inside the tunnel carry the path only).
class FakeHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QUrl url;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    };
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hang = false; // never answer
        int delayMs = 0;   // answer this much later
    };
    using Handler = std::function<Response(const Request&)>;

    FakeHttpServer();

    quint16 port() const { return m_server.serverPort(); }
    void enableTls(const QSslCertificate& certificate, const QSslKey& key);
    // TLS handshakes that the client broke off (it refused the certificate).
    int refusedHandshakes() const { return m_refusedHandshakes; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<Request> requests() const { return m_requests; }
    // Requests whose path ends with the text.
    QList<Request> requestsTo(const QString& pathEnd) const;

    static Response json(int status, const QByteArray& body, bool gzip = false);

private:
    void onReadyRead(QTcpSocket* socket);

    class Listener : public QTcpServer
    {
    public:
        FakeHttpServer* owner = nullptr;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    Listener m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_refusedHandshakes = 0;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// gzip framing of the bytes (for canned answers).
QByteArray gzipCompress(const QByteArray& data);
