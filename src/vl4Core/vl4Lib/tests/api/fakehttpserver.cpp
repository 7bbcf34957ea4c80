/*
 * Accepts loopback connections, cuts the bytes of each socket into HTTP requests, records them and
 * answers with what the handler returns. Listener makes each connection a QSslSocket, so that a
 * plain connection can turn to TLS after a CONNECT. Everything runs on signals, so the thread
 * needs a turning event loop. enableTls() has to come before the client connects, because the
 * certificate is set when a socket is accepted.
 */
#include "fakehttpserver.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <zlib.h>

void FakeHttpServer::Listener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(owner);
    socket->setSocketDescriptor(descriptor);
    if (!owner->m_key.isNull()) {
        socket->setLocalCertificate(owner->m_certificate);
        socket->setPrivateKey(owner->m_key);
        connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError>&) {});
        // An error before encryption stands counts as a refused handshake; later errors, such as
        // the client closing an encrypted connection, do not.
        connect(socket, &QAbstractSocket::errorOccurred, owner, [this, socket](QAbstractSocket::SocketError) {
            if (socket->mode() == QSslSocket::SslServerMode && !socket->isEncrypted())
                ++owner->m_refusedHandshakes;
        });
    }
    addPendingConnection(socket);
}

void FakeHttpServer::enableTls(const QSslCertificate& certificate, const QSslKey& key)
{
    m_certificate = certificate;
    m_key = key;
}

FakeHttpServer::FakeHttpServer()
{
    m_server.owner = this;
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The key is a bare pointer, and a later socket may get the same address, so old
                // bytes must go with the old socket.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QList<FakeHttpServer::Request> FakeHttpServer::requestsTo(const QString& pathEnd) const
{
    QList<Request> found;
    for (const Request& request : m_requests) {
        if (request.url.path().endsWith(pathEnd))
            found << request;
    }
    return found;
}

FakeHttpServer::Response FakeHttpServer::json(int status, const QByteArray& body, bool gzip)
{
    Response response;
    response.status = status;
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
    if (gzip)
        response.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
    response.body = gzip ? gzipCompress(body) : body;
    return response;
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring half a request or several. A half stays in the buffer for the next
    // readyRead, which parses it again from its start.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.url = QUrl::fromEncoded(requestLine.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing Content-Length reads as 0. With the header end at 100 and a length of 20, the
        // request is complete at 124 bytes.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        if (request.method == "CONNECT") {
            // The answer to CONNECT must go out in plain text before the encryption starts. The
            // tunnel request itself is neither recorded nor given to the handler.
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (auto* ssl = qobject_cast<QSslSocket*>(socket); ssl && !m_key.isNull())
                ssl->startServerEncryption();
            continue;
        }
        m_requests << request;

        const Response response = m_handler ? m_handler(request) : json(200, "{}");
        if (response.hang)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& header : response.headers)
            out += header.first + ": " + header.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        out += response.body;
        if (response.delayMs > 0) {
            // The client may disconnect during the delay, and the socket is then deleted; the
            // guarded pointer turns null and nothing is written.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delayMs, this, [guarded, out] {
                if (guarded)
                    guarded->write(out);
            });
        } else {
            socket->write(out);
        }
    }
}

QByteArray gzipCompress(const QByteArray& data)
{
    // 15 is the largest window, and the added 16 makes zlib write a gzip header and trailer.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate() call finish the stream; total_out then gives
    // the real length.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}
