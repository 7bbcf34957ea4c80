#pragma once

#include "devices/printing/printers/queuedprinter.h"
#include "devices/printing/transport/printeraddress.h"

namespace Printing {

// An ESC/POS receipt printer over TCP or Bluetooth (printer type "pos"). A
// document goes as text ("type_print" "text") or drawn as one picture
// ("image", and always for an EGAIS receipt, kind 129); each document and
// each drawer pulse has a connection of its own. Nothing here blocks the
// thread the printer lives on: the bytes are made on the thread pool and
// sent asynchronously. A document is reported printed only when every byte
// reached the printer and the printer then answered its real-time status
// request (DLE EOT 1) as on line; a refused or timed-out connection, a printer that
// stops reading or drops the connection, a failed write and an unknown print
// mode are failures with their reason in error().
class SPosPrinter : public QueuedPrinter
{
    Q_OBJECT
public:
    SPosPrinter(const QJsonObject& settings, QObject* parent = nullptr);

    bool canOpenCashdraw() const override { return m_hasCashDrawer; }
    bool isShared() const override { return true; }
    bool openCashdrawer() override;

    QString printMode() const { return m_printMode; }
    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    int paperWidthPx() const { return m_paperWidthPx; }

protected:
    void startJob(const QSharedPointer<AbstractPrintableDocument>& doc) override;

private:
    QString m_printMode;
    PrinterAddress m_address;
    int m_connectTimeoutMs;
    int m_stallTimeoutMs;
    int m_chunkDelayMs;
    int m_paperWidthPx;
    bool m_hasCashDrawer;
};

} // namespace Printing
