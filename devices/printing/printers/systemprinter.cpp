/*
 * Prints a document by drawing it as one picture through QPrinter on a thread-pool thread.
 * startJob() starts the task, and whenFinished() brings its result back to the printer object as a
 * text: empty means printed, anything else is the reason for the failure. That text goes on to
 * jobDone() unchanged.
 */
#include "devices/printing/printers/systemprinter.h"

#include "devices/shared/whenfinished.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace Printing {

namespace {

// The document drawn at receipt width and scaled to the page width.
QString printOnSystemPrinter(const QString& printerName, const AbstractPrintableDocument& doc)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return QObject::tr("Системный принтер \"%1\" недоступен").arg(printerName);
    QPrinter printer(info, QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer))
        return QObject::tr("Системный принтер \"%1\" не принял документ").arg(printerName);
    const QImage image = doc.toImage(576, QImage::Format_RGB16);
    const QRect page = painter.viewport();
    // The height bound of 100 pages leaves the width to set the scale: on a page 4608 wide, a 576
    // by 1000 picture grows eightfold to 4608 by 8000.
    painter.drawImage(QRect(page.topLeft(), image.size().scaled(page.width(), page.height() * 100,
                                                                  Qt::KeepAspectRatio)),
                      image);
    return painter.end() ? QString() : QObject::tr("Системный принтер \"%1\" не принял документ").arg(printerName);
}

} // namespace

SystemPrinter::SystemPrinter(const QJsonObject& settings, QObject* parent)
    : QueuedPrinter(settings, parent), m_printerName(settings.value(QStringLiteral("printer_name")).toString())
{
}

bool SystemPrinter::isAvailable(const QString& printerName)
{
    return !printerName.isEmpty() && !QPrinterInfo::printerInfo(printerName).isNull();
}

void SystemPrinter::startJob(const QSharedPointer<AbstractPrintableDocument>& doc)
{
    // The task gets copies of the name and of the shared pointer, so it never touches this object
    // and the document lives until the drawing ends.
    const QString printerName = m_printerName;
    const QFuture<QString> printed =
        QtConcurrent::run([printerName, doc] { return printOnSystemPrinter(printerName, *doc); });
    KktPrintingShared::whenFinished(printed, this, [this, doc](const KktPrintingShared::Settled<QString>& failure) {
        // No value means the task left no reason to pass on, so a general text stands in.
        if (!failure.value)
            jobDone(doc, false, tr("Не удалось напечатать документ"));
        else
            jobDone(doc, failure.value->isEmpty(), *failure.value);
    });
}

} // namespace Printing
