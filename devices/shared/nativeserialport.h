#pragma once

#include "devices/shared/qtserialport.h"
#include "devices/shared/slotserialsubscribe.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace KktPrintingShared {

// The process-wide front of the serial ports: it owns the platform's port
// object and hands each port's bytes and failures to the one subscriber of
// that port. The front and its ports live on the main thread.
class NativeSerialPort : public QObject
{
    Q_OBJECT
public:
    static NativeSerialPort* instance();
    ~NativeSerialPort() override;

    QStringList availablePorts();
    bool open(QString name, int baudRate);
    bool isOpen(QString name);
    void write(QString name, QByteArray data);

    // Registers the receiver of the port's bytes and failures; false (and
    // nothing changed) when the port already has one. A subscription stays
    // for the life of the process; a destroyed receiver makes it inert, and
    // the next receiver of the port (a register's new driver object after its
    // settings were saved) takes its place.
    // A handler runs under the front's lock and must not subscribe.
    template <typename T>
    bool subscribe(const QString& name, T* receiver, void (T::*dataHandler)(QByteArray),
                   void (T::*errorHandler)(QString))
    {
        QMutexLocker locker(&m_lock);
        const std::shared_ptr<ISerialSubscribe> current = m_subscribers.value(name);
        if (current && current->isAlive())
            return false;
        m_subscribers.insert(name, std::make_shared<SlotSerialSubscribe<T>>(receiver, dataHandler, errorHandler));
        return true;
    }

public slots:
    void handleReadyRead(QString name, QByteArray data);
    void handleError(QString name, QString message);

private:
    NativeSerialPort();

    QMutex m_lock;
    QMap<QString, std::shared_ptr<ISerialSubscribe>> m_subscribers;
    QtSerialPort m_port;
};

} // namespace KktPrintingShared
