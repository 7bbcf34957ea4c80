#include "devicesearch/devicesearchmodel.h"

#include <QAbstractSocket>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char* const Group = "deviceSearch";

QStringList defaultPorts()
{
    return {QStringLiteral("9100=Принтер"), QStringLiteral("5555=Ккт"), QStringLiteral("7778=Ккт")};
}

// The /24 networks of the running non-loopback IPv4 interfaces.
QStringList defaultHosts()
{
    QStringList hosts;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const quint32 network = entry.ip().toIPv4Address() & 0xFFFFFF00u;
            const QString base = QHostAddress(network).toString();
            hosts << base.left(base.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".1-254");
        }
    }
    hosts.removeDuplicates();
    return hosts;
}

QStringList listSetting(const QSettings& settings, const QString& key, const QStringList& fallback)
{
    if (!settings.contains(key))
        return fallback;
    const QVariant value = settings.value(key);
    QStringList list = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                 : value.toString().split(QLatin1Char(','));
    for (QString& item : list)
        item = item.trimmed();
    list.removeAll(QString());
    return list;
}

} // namespace

DeviceSearchModel::DeviceSearchModel(QObject* parent) : QAbstractListModel(parent) {}

DeviceSearchModel::~DeviceSearchModel()
{
    stop();
}

int DeviceSearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_found.size());
}

QVariant DeviceSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_found.size())
        return {};
    const Found& found = m_found.at(index.row());
    switch (role) {
    case TypeRole:
        return found.kind;
    case ConnectionTypeRole:
        return QStringLiteral("ip");
    case IpRole:
        return found.ip;
    case PortRole:
        return found.port;
    case MacRole:
        return QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceSearchModel::roleNames() const
{
    return {{TypeRole, "type"}, {ConnectionTypeRole, "connectionType"}, {IpRole, "ip"}, {PortRole, "port"},
            {MacRole, "mac"}};
}

QList<QHostAddress> DeviceSearchModel::expandHosts(const QString& entry)
{
    const QString text = entry.trimmed();
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
            return {};
        return {address};
    }
    QHostAddress first;
    if (!first.setAddress(text.left(dash)) || first.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    bool ok = false;
    const int last = text.mid(dash + 1).toInt(&ok);
    const quint32 start = first.toIPv4Address();
    const int from = int(start & 0xFFu);
    if (!ok || last < from || last > 255)
        return {};
    QList<QHostAddress> addresses;
    for (int octet = from; octet <= last; ++octet)
        addresses << QHostAddress((start & 0xFFFFFF00u) | quint32(octet));
    return addresses;
}

QList<DeviceSearchModel::Target> DeviceSearchModel::targetsFromSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(Group));
    const QStringList hosts = listSetting(settings, QStringLiteral("hosts"), QStringList());
    const QStringList ports = listSetting(settings, QStringLiteral("ports"), defaultPorts());
    settings.endGroup();

    QList<QPair<quint16, QString>> kinds;
    for (const QString& entry : ports) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        bool ok = false;
        const int port = (equals < 0 ? entry : entry.left(equals)).trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            continue;
        kinds << qMakePair(quint16(port), equals < 0 ? QString() : entry.mid(equals + 1).trimmed());
    }
    QList<Target> targets;
    for (const QString& host : hosts.isEmpty() ? defaultHosts() : hosts) {
        for (const QHostAddress& address : expandHosts(host)) {
            for (const auto& kind : kinds)
                targets << Target{address, kind.first, kind.second};
        }
    }
    return targets;
}

void DeviceSearchModel::start()
{
    stop();
    QSettings settings;
    settings.beginGroup(QLatin1String(Group));
    m_timeoutMs = qMax(50, settings.value(QStringLiteral("timeoutMs"), 700).toInt());
    m_parallel = qBound(1, settings.value(QStringLiteral("parallel"), 32).toInt(), 256);
    settings.endGroup();

    beginResetModel();
    m_found.clear();
    endResetModel();
    emit countChanged();

    m_pending = targetsFromSettings();
    setSearching(true);
    launchNext();
}

void DeviceSearchModel::stop()
{
    m_pending.clear();
    const auto sockets = m_running.keys();
    m_running.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    setSearching(false);
}

void DeviceSearchModel::launchNext()
{
    while (m_running.size() < m_parallel && !m_pending.isEmpty()) {
        const Target target = m_pending.takeFirst();
        auto* socket = new QTcpSocket(this);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        m_running.insert(socket, target);
        connect(socket, &QTcpSocket::connected, this, [this, socket] { finishAttempt(socket, true); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { finishAttempt(socket, false); });
        connect(timer, &QTimer::timeout, this, [this, socket] { finishAttempt(socket, false); });
        timer->start(m_timeoutMs);
        socket->connectToHost(target.address, target.port);
    }
    if (m_running.isEmpty() && m_pending.isEmpty())
        setSearching(false);
}

void DeviceSearchModel::finishAttempt(QTcpSocket* socket, bool connected)
{
    const auto it = m_running.find(socket);
    if (it == m_running.end())
        return;
    const Target target = it.value();
    m_running.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (connected) {
        beginInsertRows(QModelIndex(), int(m_found.size()), int(m_found.size()));
        m_found << Found{target.kind, target.address.toString(), int(target.port)};
        endInsertRows();
        emit countChanged();
    }
    launchNext();
}

void DeviceSearchModel::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}
