#pragma once

#include "devices/printing/printers/queuedprinter.h"
#include "devices/printing/transport/printeraddress.h"

namespace Printing {

// A ZPL label printer over TCP (printer type "zpl"): it sends the document's
// label text (toZpl with option 0 and the label size from "tape_width" and
// "tape_height") as it is. A document without a label text is a failure,
// reported without connecting.
class ZplPrinter : public QueuedPrinter
{
    Q_OBJECT
public:
    ZplPrinter(const QJsonObject& settings, QObject* parent = nullptr);

    bool canOpenCashdraw() const override { return false; }
    bool openCashdrawer() override { return false; }

    int connectTimeoutMs() const { return m_connectTimeoutMs; }

protected:
    void startJob(const QSharedPointer<AbstractPrintableDocument>& doc) override;

private:
    PrinterAddress m_address;
    int m_connectTimeoutMs;
    int m_stallTimeoutMs;
    int m_labelWidth;
    int m_labelHeight;
};

} // namespace Printing
