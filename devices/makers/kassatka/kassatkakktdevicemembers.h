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

    // Never fails: a task without a request gives an empty path (cash in
    // and cash out among them: the register has no request for them here).
    RestRequest build(const QSharedPointer<Kkt::ITask>& task);
    RestRequest receipt(const Kkt::BaseSellTask& task);
    // The "Lines" of one position: one line, or, where no unit price gives
    // the position's sum, the lines whose sums make it (see linePrices).
    QJsonArray receiptLines(const Kkt::SellTaskItem& item, const Kkt::BaseSellTask& task, bool isFirst, bool isLast);
    // One rule (64 underscores) per separator line of the elements; the
    // other lines give nothing.
    static QJsonArray ruleLines(const QList<Printing::DocElement*>& elements);

    // One line's quantity in thousandths and unit price in kopecks.
    struct LinePart
    {
        qint64 thousandths;
        qint64 price;
    };
    // The register makes a line's sum itself, round(Qty x Price / 1000)
    // kopecks, halves up, while the order's sum of a position (a discount
    // spread over its units) need not be one such product. Such a position
    // goes as the lines whose sums make it to the kopeck: whole units at the
    // lower price and the rest a kopeck dearer, and a fraction of a unit at
    // the price that gives what is left. A position without a sum, or one a
    // single price gives, is one line at its unit price.
    static QList<LinePart> linePrices(qint64 thousandths, qint64 price, qint64 amount);
    // The sum the register makes of one line.
    static qint64 registerSum(const LinePart& part);
    // Whether the request makes a fiscal document on the register (a
    // receipt, a shift's opening or closing, a cash document; also inside a
    // batch): the one request a lost reply leaves in doubt.
    static bool makesDocument(const RestRequest& request);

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
