#pragma once

#include <QObject>
#include <QString>

class QIODevice;

namespace Printing {

// One connection to a printer for one job (TCP or Bluetooth). open() reports
// opened() or failed(); an open link reports failed() when the connection
// breaks; closeGracefully() ends our side and reports closed() once the
// printer has ended its side too.
class PrinterLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open() = 0;
    // The open connection's byte stream.
    virtual QIODevice* device() = 0;
    virtual void closeGracefully() = 0;
    // Drops the connection at once.
    virtual void abort() = 0;
    // Where the link goes, for messages.
    virtual QString peerName() const = 0;
    // Bytes the printer's side has not yet acknowledged; -1 when the link
    // cannot tell.
    virtual qint64 unacknowledgedBytes() const { return -1; }

signals:
    void opened();
    void failed(QString message);
    void closed();
};

} // namespace Printing
