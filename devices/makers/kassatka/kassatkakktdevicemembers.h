#pragma once

#include "devices/makers/kassatka/restrequest.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

namespace Kkt {
class ITask;
class BaseSellTask;
class MarkingCheckTask;
class PrintTask;
struct SellTaskItem;
} // namespace Kkt

namespace Printing {
struct DocElement;
}

namespace Kassatka {

// Kinds of the marking-code steps, which have no task classes of their own.
constexpr int MarkingAccept = 11;
constexpr int MarkingClear = 12;

// Turns the tasks of a Kassatka register into its REST requests. Money goes
// in kopecks, quantities in thousandths of the unit. The vocabulary maps are
// fixed; the per-VAT tax totals are the only state, rebuilt by every receipt
// (the device hands it one task at a time).
class KktDeviceMembers
{
public:
    // The rule line of the register's tape: 64 characters, 32 when double width.
    static QString textRule(bool doubleWidth = false, QChar fill = QLatin1Char('_'));

    KktDeviceMembers();

    void setPasswords(int password, int adminPassword)
    {
        m_password = password;
        m_adminPassword = adminPassword;
    }
    int password() const { return m_password; }
    int adminPassword() const { return m_adminPassword; }

    // Never fails: a task without a request gives an empty path.
    RestRequest build(const QSharedPointer<Kkt::ITask>& task);
    RestRequest receipt(const Kkt::BaseSellTask& task);
    QJsonObject receiptLine(const Kkt::SellTaskItem& item, const Kkt::BaseSellTask& task, bool isFirst, bool isLast);
    // Every printable line of the elements, in order: texts as they are,
    // separators as the rule, tables row by row; pictures and codes give nothing.
    static QJsonArray textLines(const QList<Printing::DocElement*>& elements);

    // The tax totals (kopecks) of the last receipt, by VAT key.
    const QMap<QString, double>& taxTotals() const { return m_taxTotals; }

private:
    // "PrepareMarkingCodes" for the task's one code.
    RestRequest markingCheck(const Kkt::MarkingCheckTask& task) const;
    QJsonObject dateTimeBatch() const;
    QJsonObject printBatch(const Kkt::PrintTask& task) const;
    QJsonObject withAdminPassword(QJsonObject body) const;

    QHash<QString, int> m_vatCodes;
    QHash<QString, double> m_vatRates;
    QHash<QString, int> m_taxationCodes;
    // Estimated item status -> the register's document type of the check.
    QHash<int, int> m_markingDocumentTypes;
    QHash<int, int> m_unitCodes;
    QMap<QString, double> m_taxTotals;
    int m_password = 1;
    int m_adminPassword = 30;
};

} // namespace Kassatka
