#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// A port on 127.0.0.1 in front of a counterpart's port: while it accepts, it
// passes each connection on to the counterpart, byte for byte both ways; once
// told to refuse, every connection to it is refused at once (a socket bound to
// the port that does not listen), so that the caller learns that no
// connection was made and nothing it would send reached the counterpart. The
// port stays bound all the while: no other process can listen at it
// meanwhile. Lives on the thread that runs the test's event loop.
class RefusingPort : public QObject
{
public:
    explicit RefusingPort(quint16 target) : m_target(target)
    {
        m_socket = bound(0);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        accept();
    }
    ~RefusingPort() override
    {
        m_notifier.reset();
        qDeleteAll(m_connections);
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // The port; 0 when none could be had.
    quint16 port() const { return m_port; }

    // Connections are refused from now on (those open go on).
    void refuse()
    {
        if (!m_listening)
            return;
        m_notifier.reset();
        ::close(m_socket);
        m_socket = bound(m_port);
        m_listening = false;
    }
    // Connections are taken and passed on again.
    void accept()
    {
        if (m_listening || m_socket < 0 || ::listen(m_socket, 16) != 0)
            return;
        m_listening = true;
        m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { take(); });
    }
    // Connections taken so far.
    int taken() const { return m_taken; }

private:
    static int bound(quint16 port)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return socket;
        if (socket >= 0)
            ::close(socket);
        return -1;
    }

    void take()
    {
        const int taken = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (taken < 0)
            return;
        ++m_taken;
        auto* client = new QTcpSocket(this);
        auto* counterpart = new QTcpSocket(this);
        m_connections << client << counterpart;
        client->setSocketDescriptor(taken);
        counterpart->connectToHost(QHostAddress::LocalHost, m_target);
        const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        QObject::connect(client, &QTcpSocket::readyRead, this, [=] { pass(client, counterpart); });
        QObject::connect(counterpart, &QTcpSocket::connected, this, [=] { pass(client, counterpart); });
        QObject::connect(counterpart, &QTcpSocket::readyRead, this, [=] { pass(counterpart, client); });
        // One end gone: what the other sent is passed on, then it closes too.
        QObject::connect(client, &QTcpSocket::disconnected, this, [=] { counterpart->disconnectFromHost(); });
        QObject::connect(counterpart, &QTcpSocket::disconnected, this, [=] {
            pass(counterpart, client);
            client->disconnectFromHost();
        });
    }

    quint16 m_target;
    int m_socket = -1;
    quint16 m_port = 0;
    bool m_listening = false;
    int m_taken = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<QPointer<QTcpSocket>> m_connections;
};
