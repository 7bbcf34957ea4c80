#pragma once

#include "devices/printing/printers/queuedprinter.h"

namespace Printing {

// A printer of the operating system's print service, named by
// "printer_name" (printer type "system"). Where Qt's print support does not
// know the named printer (as on a terminal without a print service) every
// document fails at once with "Системный принтер \"...\" недоступен".
class SystemPrinter : public QueuedPrinter
{
    Q_OBJECT
public:
    SystemPrinter(const QJsonObject& settings, QObject* parent = nullptr);

    bool canOpenCashdraw() const override { return false; }
    bool openCashdrawer() override { return false; }

    QString printerName() const { return m_printerName; }
    // Whether the print service knows the named printer.
    static bool isAvailable(const QString& printerName);

protected:
    void startJob(const QSharedPointer<AbstractPrintableDocument>& doc) override;

private:
    QString m_printerName;
};

} // namespace Printing
