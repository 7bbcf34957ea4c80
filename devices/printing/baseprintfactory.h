#pragma once

#include "devices/printing/iprintfactory.h"
#include "devices/shared/surepromise.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <memory>

namespace Kkt {
class BaseFactory;
}

namespace Printing {

// The terminal's printers as a list model: it builds printers from settings,
// routes each document to the printers that accept it and turns their
// results into one future per request, opens cash drawers, and edits the list
// through five storage operations that the print service's list implements.
//
// Every future handed out finishes: a document printed again while a print of
// the same document object is under way waits for it and is then printed
// (each request gets its own answer); a printer that goes away while it
// holds a document counts as failed for it.
//
// Contract of the storage operations: each stores first and changes the list
// only after the store write has finished, on the list's thread, through the
// protected helpers (appendDevice, replaceDevice, takeDevice, resetDevices).
// A printer that leaves the list is retired (it ends the documents it holds
// and then deletes itself), never destroyed under a running print.
class BasePrintFactory : public IPrintFactory
{
    Q_OBJECT
public:
    BasePrintFactory(Kkt::BaseFactory* registers, QObject* parent = nullptr);
    ~BasePrintFactory() override;

    IPrinterDevice* deviceByUuid(const QString& uuid) const override;
    int indexOfUuid(const QString& uuid) const override;
    IPrinterDevice* deviceAt(int row) const override;
    bool canPrintDoc(QSharedPointer<Printing::AbstractPrintableDocument> doc) const override;
    bool canOpenCashdraw() const override;

    virtual QFuture<void> update() = 0;
    virtual QFuture<IPrinterDevice*> upsertInsert(IPrinterDevice* device) = 0;
    virtual QFuture<IPrinterDevice*> upsertUpdate(IPrinterDevice* device, int row) = 0;
    virtual QFuture<void> updateDevice(IPrinterDevice* device) = 0;
    virtual QFuture<void> removeDevice(IPrinterDevice* device) = 0;

    void setUserId(int userId) { m_userId = userId; }
    int userId() const { return m_userId; }
    Kkt::BaseFactory* registers() const { return m_registers; }
    QList<IPrinterDevice*> devices() const { return m_devices; }
    void connectDevice(IPrinterDevice* device);
    // A new printer for the settings of the printer form, or null for a type
    // other than "pos", "system", "zpl" and "kkt".
    IPrinterDevice* createDevice(QJsonObject settings) const;
    // Fails with TextException "Неизвестный тип устройства" or
    // "Устройство не найдено", changing nothing.
    QFuture<IPrinterDevice*> upsert(const QJsonObject& settings);
    QFuture<void> remove(const QString& uuid);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // Prints on every printer that accepts the document: true when all of
    // them printed it; false at once when no printer accepts it.
    QFuture<bool> printDocument(QSharedPointer<Printing::AbstractPrintableDocument> doc);
    // Prints on the printer with the uuid whatever it accepts; a failed future
    // with PrintingException 0 when there is none.
    QFuture<bool> printDocument(QString uuid, QSharedPointer<Printing::AbstractPrintableDocument> doc);
    // Opens the drawer of every printer that has one; a failed future with
    // PrintingException 2 when no printer is configured.
    QFuture<void> openCashdrawer();
    void onPrintingFinished(QSharedPointer<Printing::AbstractPrintableDocument> doc, bool ok);
    void deviceChanged(bool needSave);
    void deviceChanged();

signals:
    void error(QString message);

protected:
    void appendDevice(IPrinterDevice* device);
    // Puts the printer at the row and retires the one it replaces.
    void replaceDevice(int row, IPrinterDevice* device);
    void takeDevice(IPrinterDevice* device);
    void resetDevices(const QList<IPrinterDevice*>& devices);

private:
    struct PendingPrint
    {
        QSharedPointer<AbstractPrintableDocument> doc;
        QList<IPrinterDevice*> printers;
        QHash<IPrinterDevice*, int> states; // 0 printing, 1 printed, 2 failed
        KktPrintingShared::SurePromise<bool> promise{false};
        bool started = false;
    };

    QFuture<bool> enqueue(const QSharedPointer<AbstractPrintableDocument>& doc, const QList<IPrinterDevice*>& printers);
    void startPrint(const std::shared_ptr<PendingPrint>& print);
    void report(const AbstractPrintableDocument* doc, IPrinterDevice* printer, bool ok);
    void finishIfDone(const AbstractPrintableDocument* doc);
    void onPrinterGone(IPrinterDevice* printer);
    template <typename T>
    QFuture<T> dropIfNotListed(QFuture<T> stored, IPrinterDevice* device);

    Kkt::BaseFactory* m_registers;
    int m_userId = -1;
    QList<IPrinterDevice*> m_devices;
    // Per document object: the request under way first, then those waiting.
    QHash<const AbstractPrintableDocument*, QList<std::shared_ptr<PendingPrint>>> m_pending;
};

} // namespace Printing
