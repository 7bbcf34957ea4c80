#pragma once

#include "devices/kkt/jsonprintitems.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

namespace Kkt {
class BaseSellTask;
class ITask;
struct SellTaskItem;
} // namespace Kkt
namespace Printing {
struct DocElement;
struct DocTableRow;
} // namespace Printing

namespace RRElectro {

// Turns the application's tasks into the JSON task objects of the second
// driver library: shifts, cash, X report, clock, non-fiscal documents,
// receipts and corrections with their positions, marking and industry data,
// the three marking-code steps, and the print items of printed lines. Money
// goes as exact numbers of currency units. Reads tasks only; thread-safe.
class KktDeviceMembers
{
public:
    // A document, or the reason the task cannot be sent (the document is then empty).
    struct Document
    {
        QJsonObject object;
        QString error;
    };

    explicit KktDeviceMembers(int operatorPassword);
    KktDeviceMembers(const KktDeviceMembers&) = delete;
    KktDeviceMembers& operator=(const KktDeviceMembers&) = delete;

    Document taskDocument(const QSharedPointer<Kkt::ITask>& task) const;
    QJsonObject beginValidationDocument(const QByteArray& code, int itemEstimatedStatus) const;
    QJsonObject acceptDocument() const;
    QJsonObject declineDocument() const;

    // The print items of printed lines; a line the library cannot print (a
    // barcode symbology it lacks) sets error.
    QJsonArray printItems(const QList<Printing::DocElement*>& lines, QString* error = nullptr) const;

    int operatorPassword() const { return m_password; }

private:
    QJsonObject common(const QString& type) const;
    QJsonObject withOperator(const QString& type, const Kkt::ITask& task) const;
    Document receiptDocument(const Kkt::BaseSellTask& task) const;
    QJsonObject positionObject(const Kkt::SellTaskItem& item, int receiptKind) const;
    QString name(const QString& vocabulary, const QString& key, const QString& fallback = {}) const;

    int m_password;
    QMap<QString, QMap<QString, QString>> m_names;
    Kkt::JsonPrintItems m_printItems;
};

} // namespace RRElectro
