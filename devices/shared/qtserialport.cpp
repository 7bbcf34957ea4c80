/*
 * Keeps one QSerialPort per name and runs the work on it on this object's thread, wherever the
 * call came from. A port object is made at the first open() and stays in the table after close(),
 * so reopening reuses it and its signal connections. Incoming bytes leave through newReadData as
 * they arrive, and failures through error.
 */
#include "devices/shared/qtserialport.h"

#include <QMetaObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

namespace KktPrintingShared {

template <typename F>
auto QtSerialPort::onOwnThread(F&& work)
{
    using Result = decltype(work());
    // A blocking queued call to the current thread would wait for itself forever, so work already
    // on the right thread runs directly.
    if (QThread::currentThread() == thread())
        return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::BlockingQueuedConnection);
    } else {
        // The lambda may write to this local by reference because the caller is blocked until it
        // has run.
        Result result{};
        QMetaObject::invokeMethod(
            this, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QtSerialPort::QtSerialPort(QObject* parent) : ISerialPort(parent) {}

QtSerialPort::~QtSerialPort()
{
    // Each port is also a child of this object; deleting it here takes it off the child list, so
    // it is not deleted twice.
    qDeleteAll(m_ports);
}

QStringList QtSerialPort::availablePorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return names;
}

bool QtSerialPort::open(QString name, int baudRate)
{
    return onOwnThread([this, name, baudRate]() -> bool {
        QSerialPort* port = m_ports.value(name);
        // An open port keeps its current speed; baudRate is not applied to it.
        if (port && port->isOpen())
            return true;
        if (!port) {
            port = new QSerialPort(this);
            port->setPortName(name);
            // Drains the port at each arrival, so readAll() finds only bytes not yet signalled.
            connect(port, &QSerialPort::readyRead, this, [this, port, name] { emit newReadData(name, port->readAll()); });
            connect(port, &QSerialPort::errorOccurred, this, [this, port, name](QSerialPort::SerialPortError failure) {
                if (failure != QSerialPort::NoError)
                    emit error(name, port->errorString());
            });
            m_ports.insert(name, port);
        }
        port->setBaudRate(baudRate);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        return port->open(QIODevice::ReadWrite);
    });
}

void QtSerialPort::close(QString name)
{
    onOwnThread([this, name] {
        if (QSerialPort* port = m_ports.value(name))
            port->close();
    });
}

bool QtSerialPort::isOpen(QString name)
{
    return onOwnThread([this, name]() -> bool {
        const QSerialPort* port = m_ports.value(name);
        return port && port->isOpen();
    });
}

void QtSerialPort::write(QString name, QByteArray data)
{
    onOwnThread([this, name, data] {
        QSerialPort* port = m_ports.value(name);
        if (!port || !port->isOpen()) {
            emit error(name, tr("Порт %1 не открыт").arg(name));
            return;
        }
        // The port only queues the bytes: a full count means accepted, not sent.
        if (port->write(data) != data.size())
            emit error(name, port->errorString());
    });
}

QByteArray QtSerialPort::readAll(QString name)
{
    return onOwnThread([this, name]() -> QByteArray {
        QSerialPort* port = m_ports.value(name);
        return port ? port->readAll() : QByteArray();
    });
}

} // namespace KktPrintingShared
