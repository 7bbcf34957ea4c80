#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Kkt {
class BaseSellTask;
class ITask;
class PrintTask;
} // namespace Kkt

namespace Mitsu {

// Turns the tasks of a Mitsu register into the lists of commands that carry
// them out, in the order of sending. Built once per device; every operation
// is a pure conversion.
class KktDeviceMembers
{
public:
    KktDeviceMembers();

    // The commands of any task; an empty list for a kind without commands.
    QList<QByteArray> taskCommands(const QSharedPointer<Kkt::ITask>& task) const;

    QList<QByteArray> openShiftCommands(const QString& operatorName, const QString& operatorVatin) const;
    QList<QByteArray> closeShiftCommands(const QString& operatorName, const QString& operatorVatin) const;
    QList<QByteArray> cashInCommands(int amount) const;
    QList<QByteArray> cashOutCommands(int amount) const;
    QList<QByteArray> xReportCommands() const;
    QList<QByteArray> dateTimeCommands(const QDateTime& at) const;
    QList<QByteArray> cashDrawerCommands() const;
    QList<QByteArray> receiptCommands(const Kkt::BaseSellTask& task) const;
    QList<QByteArray> printCommands(const Kkt::PrintTask& task) const;
    // Validates one code (Base64 text) for the planned status index 0..6;
    // with `save` the register keeps the result for the receipt.
    QList<QByteArray> markingCheckCommands(const QByteArray& code, int statusIndex, bool save) const;
    QList<QByteArray> clearMarkingCommands() const;
    QList<QByteArray> cancelMarkingCommands() const;
    QList<QByteArray> resetMarkingCommands() const;

    // The queries of what the register holds as its last document: the
    // fiscal storage (its number), the shift (its number), the document being
    // made (whether one is open), the registration (the register's number)
    // and the data operator's queue (its first document and its length).
    QList<QByteArray> lastDocumentCommands() const;
    // The query of fiscal document `number` of the fiscal memory.
    static QByteArray fiscalDocumentCommand(qint64 number);

    // The receipt kind: 0 sale, 1 purchase, 2 sale return, 3 purchase return,
    // 4 to 7 their corrections.
    static int receiptKind(const Kkt::BaseSellTask& task);

    // Where in a list of commands the register makes a fiscal document: the
    // shift's opening or closing, a receipt's closing (a correction's
    // payment), a cash document's closing; -1 for a list that makes none (a
    // report, a printed document, a query).
    static qsizetype documentCommand(const QList<QByteArray>& commands);
    // The list makes a receipt (a correction included).
    static bool makesReceipt(const QList<QByteArray>& commands);
    // The list opens a document on the register (a receipt, a cash or a
    // printed document), which stays open when the list breaks off.
    static bool opensDocument(const QList<QByteArray>& commands);

private:
    QList<QByteArray> shiftCommands(const QString& action, const QString& operatorName,
                                    const QString& operatorVatin) const;
    QList<QByteArray> cashCommands(int amount, bool income) const;
    QByteArray openReceiptCommand(const Kkt::BaseSellTask& task, int kind) const;
    QString code(const QString& vocabulary, const QString& key) const;

    QHash<QString, QHash<QString, QString>> m_codes;
};

} // namespace Mitsu
