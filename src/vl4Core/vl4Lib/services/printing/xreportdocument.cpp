/*
 * Builds the X report of one shift on a worker thread. init() starts build(), which first runs all
 * its queries and only then appends elements, so a missing shift or a failed statement leaves the
 * document without a partial report. Department and delivery revenue are summed from receipt
 * items, while income, refunds and the totals come from receipt payments, so the two groups need
 * not add up to each other. Each statement takes the shift's uuid as its one bound value.
 */
#include "services/printing/xreportdocument.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/printingexception.h"
#include "services/printing/documenttext.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QtConcurrent>

#include <algorithm>

namespace Printing {

namespace {

// Counted receipts: the shift's paid receipts that are not deleted and not returns.
const QString counted = QStringLiteral(
    "r.shift_uuid = ? AND r.is_paid = 1 AND r.deleted_at IS NULL AND COALESCE(r.type, '') <> 'return'");

QSqlQuery run(const QString& sql, const QString& shiftUuid)
{
    // Binds exactly one value, so the SQL must hold exactly one "?"; the `counted` condition
    // already brings its own, and a query that uses it must not add a second.
    return AsyncSQLQuery::execHere(sql, {shiftUuid});
}

QMap<QString, qint64> byType(const QString& sql, const QString& shiftUuid)
{
    QMap<QString, qint64> amounts;
    QSqlQuery query = run(sql, shiftUuid);
    // A repeated key would overwrite the earlier amount, so the SQL has to group by its first
    // column. A NULL type lands under the empty key, and a type with no rows is simply absent,
    // which value() later reads as 0.
    while (query.next())
        amounts.insert(query.value(0).toString(), query.value(1).toLongLong());
    query.finish();
    return amounts;
}

} // namespace

XReportDocument::XReportDocument(const QString& shiftUuid, AppEnv* env)
    : AbstractPrintableDocument(8, documentCurrency(env)), m_env(env), m_shiftUuid(shiftUuid)
{
}

QFuture<void> XReportDocument::init()
{
    // The task works on this object through a bare pointer, so the document must outlive the
    // future and must not be read before it finishes. An exception thrown in build() is kept in
    // the future and raised again for whoever waits on it.
    return QtConcurrent::run([this] { build(); });
}

void XReportDocument::build()
{
    // Taken before the queries, so the printed time is when the build began.
    const QString generated = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));

    // The shift is checked first: the sums below would give zeros for an unknown uuid and print a
    // plausible but empty report.
    QSqlQuery query = run(QStringLiteral("SELECT number FROM shift WHERE uuid = ?"), m_shiftUuid);
    if (!query.next())
        throw PrintingException(4);
    const int shiftNumber = query.value(0).toInt();
    query.finish();

    // Without an environment a default User stands in, and the author row still appears.
    const User user = m_env ? m_env->currentUser.value() : User();
    const QString author = user.firstname + QLatin1Char(' ') + user.lastname;

    int paidReceipts = 0;
    // This count has its own condition and not `counted`, so paid returns and deleted paid
    // receipts are included in the number.
    query = run(QStringLiteral("SELECT COUNT(*) FROM receipt WHERE shift_uuid = ? AND is_paid = 1"), m_shiftUuid);
    if (query.next())
        paidReceipts = query.value(0).toInt();
    query.finish();

    QList<DepartmentRevenue> departments;
    // The left joins keep items whose menu entry or department is not found, and "d.id IS NOT
    // NULL" then drops them, so the department rows can sum to less than the items sold.
    query = run(QStringLiteral("SELECT d.id, d.name, SUM(ri.total) FROM receipt_item ri"
                               " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                               " LEFT JOIN menu m ON m.id = ri.menu_id"
                               " LEFT JOIN department d ON d.id = m.department_id"
                               " WHERE ri.deleted_at IS NULL AND ")
                    + counted + QStringLiteral(" AND d.id IS NOT NULL GROUP BY d.id"),
                m_shiftUuid);
    while (query.next())
        departments.append(DepartmentRevenue{query.value(0).toInt(), query.value(1).toString(), query.value(2).toLongLong()});
    query.finish();
    // The id settles equal names, so departments that share a name keep the same order from one
    // report to the next.
    std::sort(departments.begin(), departments.end(), [](const DepartmentRevenue& a, const DepartmentRevenue& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });

    qint64 delivery = 0;
    // A receipt without an order has a NULL is_delivery, which fails "= 1" and keeps it out. SUM
    // over no rows is NULL, hence the COALESCE; `order` is quoted because it is an SQL keyword.
    query = run(QStringLiteral("SELECT COALESCE(SUM(ri.total), 0) FROM receipt_item ri"
                               " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                               " LEFT JOIN `order` o ON o.uuid = r.order_uuid"
                               " WHERE ri.deleted_at IS NULL AND o.is_delivery = 1 AND ")
                    + counted,
                m_shiftUuid);
    if (query.next())
        delivery = query.value(0).toLongLong();
    query.finish();

    // Only "cash" and "cashless" are picked from this map below; amounts of another type, or of a
    // payment whose type is not found, reach neither a row nor a total.
    const QMap<QString, qint64> income = byType(QStringLiteral("SELECT pt.type, SUM(rp.amount) FROM receipt_payment rp"
                                                               " JOIN receipt r ON r.uuid = rp.receipt_uuid"
                                                               " LEFT JOIN payment_type pt ON pt.id = rp.payment_type_id"
                                                               " WHERE ")
                                                    + counted + QStringLiteral(" GROUP BY pt.type"),
                                                m_shiftUuid);

    qint64 paidWithBonuses = 0;
    qint64 bonusesAccrued = 0;
    query = run(QStringLiteral("SELECT COALESCE(SUM(ri.replenishment_bonus), 0), COALESCE(SUM(ri.expense_bonus), 0)"
                               " FROM receipt_item ri JOIN receipt r ON r.uuid = ri.receipt_uuid"
                               " WHERE ri.deleted_at IS NULL AND ")
                    + counted,
                m_shiftUuid);
    if (query.next()) {
        paidWithBonuses = query.value(0).toLongLong();
        bonusesAccrued = query.value(1).toLongLong();
    }
    query.finish();

    qint64 replenishments = 0;
    qint64 expenses = 0;
    // Cash put into or taken out of the drawer apart from receipts; these rows belong to the shift
    // directly, so no receipt condition applies.
    const QMap<QString, qint64> transactions =
        byType(QStringLiteral("SELECT type, SUM(amount) FROM shift_transaction WHERE shift_uuid = ? GROUP BY type"),
               m_shiftUuid);
    expenses = transactions.value(QStringLiteral("expense"));
    replenishments = transactions.value(QStringLiteral("replenishment"));

    // The counterpart of the income query: the same joins, but receipts of type "return" only.
    // Since `counted` shuts those out, no receipt is in both maps.
    const QMap<QString, qint64> refunds =
        byType(QStringLiteral("SELECT pt.type, SUM(rp.amount) FROM receipt_payment rp"
                              " JOIN receipt r ON r.uuid = rp.receipt_uuid"
                              " LEFT JOIN payment_type pt ON pt.id = rp.payment_type_id"
                              " WHERE r.shift_uuid = ? AND r.is_paid = 1 AND r.deleted_at IS NULL AND r.type = 'return'"
                              " GROUP BY pt.type"),
               m_shiftUuid);

    const qint64 incomeCash = income.value(QStringLiteral("cash"));
    const qint64 incomeCashless = income.value(QStringLiteral("cashless"));
    const qint64 refundCash = refunds.value(QStringLiteral("cash"));
    const qint64 refundCashless = refunds.value(QStringLiteral("cashless"));

    append(new DocText(QStringLiteral("X-ОТЧЕТ"), Qt::AlignCenter));
    append(new DocLine);
    auto* table = new DocTable(1);
    // The lambda holds a copy of the pointer, so rows go into the same table that is appended to
    // the document at the end.
    const auto row = [table](const QString& name, const QString& value) {
        table->rows.append(DocTableRow{name, value, {}, false, false});
    };
    row(QStringLiteral("Смена №%1").arg(shiftNumber), generated);
    row(QStringLiteral("Отчет сформировал"), plainText(author));
    row(QStringLiteral("Количество чеков"), QString::number(paidReceipts));
    for (const DepartmentRevenue& department : std::as_const(departments))
        row(plainText(department.name), formatMoney(department.amount));
    // A heading is printed only if one of its rows will follow; refunds and bonuses are handled
    // alike, while the transactions further down are printed even at 0.
    if (incomeCash != 0 || incomeCashless != 0) {
        row(QStringLiteral("Оплаты"), QString());
        if (incomeCash != 0)
            row(QStringLiteral("Приход наличными"), formatMoney(incomeCash));
        if (incomeCashless != 0)
            row(QStringLiteral("Приход безналичными"), formatMoney(incomeCashless));
    }
    if (refundCash != 0 || refundCashless != 0) {
        row(QStringLiteral("Возвраты"), QString());
        if (refundCash != 0)
            row(QStringLiteral("Возврат наличных"), formatMoney(refundCash));
        if (refundCashless != 0)
            row(QStringLiteral("Возврат безналичных"), formatMoney(refundCashless));
    }
    if (paidWithBonuses != 0 || bonusesAccrued != 0) {
        row(QStringLiteral("Бонусы"), QString());
        if (paidWithBonuses != 0)
            row(QStringLiteral("Оплачено бонусами "), formatMoney(paidWithBonuses));
        if (bonusesAccrued != 0)
            row(QStringLiteral("Начислено бонусов"), formatMoney(bonusesAccrued));
    }
    row(QStringLiteral("Транзакции"), QString());
    row(QStringLiteral("Приход наличных"), formatMoney(replenishments));
    row(QStringLiteral("Расход наличных"), formatMoney(expenses));
    row(QString(), QString());
    // What should be in the drawer, in hundredths: with 50000 put in, 120000 cash income, 20000
    // taken out and 10000 refunded in cash, 50000 + 120000 - 20000 - 10000 = 140000. Cashless
    // amounts play no part.
    row(QStringLiteral("Наличные в кассе"), formatMoney(replenishments + incomeCash - expenses - refundCash));
    if (delivery > 0)
        row(QStringLiteral("Выручка по доставке"), formatMoney(delivery));
    // Receipt money only, without the drawer's transactions: 120000 cash and 80000 cashless less
    // refunds of 10000 and 5000 gives 185000. Delivery revenue is not added here.
    row(QStringLiteral("ИТОГО ВЫРУЧКА"), formatMoney(incomeCash + incomeCashless - refundCash - refundCashless));
    append(table);
}

} // namespace Printing
