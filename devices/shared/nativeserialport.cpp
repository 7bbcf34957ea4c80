/*
 * Relays calls to the one port object and hands its signals to the subscriber registered under the
 * port's name. The signals arrive in the two handlers, which look the receiver up under the lock
 * that subscribe() also takes. Bytes for a name without a subscriber are dropped.
 */
#include "devices/shared/nativeserialport.h"

#include <QCoreApplication>
#include <QThread>

namespace KktPrintingShared {

namespace {
bool g_frontDestroyed = false;
}

NativeSerialPort* NativeSerialPort::instance()
{
    static NativeSerialPort front;
    // The flag outlives the front, so a call made during exit gets null instead of a destroyed
    // object.
    return g_frontDestroyed ? nullptr : &front;
}

NativeSerialPort::NativeSerialPort()
{
    // The ports need a thread with an event loop: the main thread, whichever
    // thread asks first.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() != thread()) {
        moveToThread(app->thread());
        // m_port is a member without a parent, so moving the front does not take it along.
        m_port.moveToThread(app->thread());
    }
    connect(&m_port, &ISerialPort::newReadData, this, &NativeSerialPort::handleReadyRead);
    connect(&m_port, &ISerialPort::error, this, &NativeSerialPort::handleError);
}

NativeSerialPort::~NativeSerialPort()
{
    g_frontDestroyed = true;
}

QStringList NativeSerialPort::availablePorts()
{
    return m_port.availablePorts();
}

bool NativeSerialPort::open(QString name, int baudRate)
{
    return m_port.open(name, baudRate);
}

bool NativeSerialPort::isOpen(QString name)
{
    return m_port.isOpen(name);
}

void NativeSerialPort::write(QString name, QByteArray data)
{
    m_port.write(name, data);
}

void NativeSerialPort::handleReadyRead(QString name, QByteArray data)
{
    QMutexLocker locker(&m_lock);
    if (const std::shared_ptr<ISerialSubscribe> subscriber = m_subscribers.value(name))
        subscriber->onData(data);
}

void NativeSerialPort::handleError(QString name, QString message)
{
    QMutexLocker locker(&m_lock);
    if (const std::shared_ptr<ISerialSubscribe> subscriber = m_subscribers.value(name))
        subscriber->onError(message);
}

} // namespace KktPrintingShared
