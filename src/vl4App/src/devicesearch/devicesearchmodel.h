#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

// The devices found by the device search of the settings screen: one row per
// network address that accepted a TCP connection on a port known for a kind
// of device (receipt printers, fiscal registers). Roles: "type" (the kind as
// the screen names it), "connectionType" ("ip"), "ip", "port", "mac" (empty).
//
// What is probed is a setting (QSettings group "deviceSearch"):
//   hosts     a list of IPv4 addresses or last-octet ranges ("192.168.1.1-254");
//             unset: the /24 of every running non-loopback IPv4 interface;
//   ports     a list of "port=kind" entries; unset: 9100 printers, 5555 and
//             7778 registers;
//   timeoutMs how long one connection attempt may take (default 700);
//   parallel  how many attempts run at once (default 32).
// A search only opens TCP connections to those addresses and closes them at
// once; nothing is broadcast. GUI thread only.
class DeviceSearchModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool searching READ isSearching NOTIFY searchingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { TypeRole = Qt::UserRole + 1, ConnectionTypeRole, IpRole, PortRole, MacRole };

    struct Target
    {
        QHostAddress address;
        quint16 port = 0;
        QString kind;
    };

    explicit DeviceSearchModel(QObject* parent = nullptr);
    ~DeviceSearchModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isSearching() const { return m_searching; }

    // The addresses and ports a search probes, as the settings say now.
    static QList<Target> targetsFromSettings();
    // "a.b.c.d" or "a.b.c.d-e" into addresses; an invalid entry gives none.
    static QList<QHostAddress> expandHosts(const QString& entry);

public slots:
    // Clears the list and probes every target; a running search starts over.
    void start();
    // Ends every attempt; the devices found so far stay listed.
    void stop();

signals:
    void searchingChanged();
    void countChanged();

private:
    struct Found
    {
        QString kind;
        QString ip;
        int port = 0;
    };

    void launchNext();
    void finishAttempt(QTcpSocket* socket, bool connected);
    void setSearching(bool searching);

    QList<Found> m_found;
    QList<Target> m_pending;
    QHash<QTcpSocket*, Target> m_running;
    int m_timeoutMs = 700;
    int m_parallel = 32;
    bool m_searching = false;
};
