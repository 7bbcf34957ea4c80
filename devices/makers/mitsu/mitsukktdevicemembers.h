#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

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

    // The receipt kind: 0 sale, 1 purchase, 2 sale return, 3 purchase return,
    // 4 to 7 their corrections.
    static int receiptKind(const Kkt::BaseSellTask& task);

private:
    QList<QByteArray> shiftCommands(const QString& action, const QString& operatorName,
                                    const QString& operatorVatin) const;
    QList<QByteArray> cashCommands(int amount, bool income) const;
    QByteArray openReceiptCommand(const Kkt::BaseSellTask& task, int kind) const;
    QString code(const QString& vocabulary, const QString& key) const;

    QHash<QString, QHash<QString, QString>> m_codes;
};

} // namespace Mitsu
