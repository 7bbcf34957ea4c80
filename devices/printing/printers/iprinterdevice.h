#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class QSqlQuery;

namespace Printing {

// A configured printer: one row of the table "printer" and the document
// kinds it accepts. Every print() ends with exactly one printingFinished for
// that document, also when nothing could be printed.
class IPrinterDevice : public QObject
{
    Q_OBJECT
public:
    static inline const QString staticTableName = QStringLiteral("printer");

    // Reads "type", "name" and the routing flags ("for_predcheck",
    // "for_department" with "dapartment_ids", "for_x_report", "for_acquring",
    // "for_fake_fiscal", "for_egais").
    IPrinterDevice(const QJsonObject& settings, QObject* parent = nullptr);

    virtual bool canOpenCashdraw() const = 0;
    virtual bool isShared() const;
    virtual QJsonArray info() const;
    virtual void print(QSharedPointer<Printing::AbstractPrintableDocument> doc) = 0;
    // Asks the printer to open its cash drawer without waiting for it; true
    // when the request was issued. A failure is reported through error().
    virtual bool openCashdrawer() = 0;
    // Gives a document up: one still waiting ends at once, the one under way
    // has its connection dropped, and either way it ends with
    // printingFinished(doc, false) and no error. A printer that cannot stop
    // its documents lets them end as they would.
    virtual void cancelPrint(const Printing::AbstractPrintableDocument* doc) { Q_UNUSED(doc) }
    virtual int state() const { return m_state; }

    // Reads the current row of a query over "printer".
    void fromQuery(const QSqlQuery& row);
    // Every bit of the document's kind is accepted and, for a kitchen ticket
    // (4), the ticket's department is one of the printer's.
    bool accepts(const AbstractPrintableDocument& doc) const;

    // The printer has left the list: it ends the documents it holds and then
    // deletes itself.
    void retire();
    // Nothing is printing or waiting.
    virtual bool isIdle() const = 0;

    int terminal_user_id = 0;
    QString type;
    QString name;
    QJsonObject data;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0;
    QString uuid;
    quint32 acceptedKinds = 1;
    QSet<int> departmentIds;

signals:
    void changed(bool needSave);
    void error(QString errorMessage);
    void printingFinished(QSharedPointer<Printing::AbstractPrintableDocument> doc, bool ok);

protected:
    void setState(int state) { m_state = state; }
    // To be called whenever the printer may have become idle.
    void deleteIfRetiredAndIdle();

private:
    int m_state = 0;
    bool m_retired = false;
};

} // namespace Printing
