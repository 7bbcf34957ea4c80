#include "services/kkt/printkktreceipt.h"

#include "api/asyncsqlquery.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/doctext.h"
#include "devices/shared/money.h"
#include "services/mathcore/money.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kkt {

namespace {

const QString paymentsSql = QStringLiteral(
    "SELECT SUM(rp.amount) AS amount, pt.type AS type FROM receipt_payment rp"
    " LEFT JOIN payment_type pt ON pt.id = rp.payment_type_id"
    " WHERE rp.receipt_uuid = ? AND rp.deleted_at IS NULL GROUP BY pt.type");

const QString signSql = QStringLiteral(
    "SELECT kkt_doc_sign FROM receipt_fiscal WHERE receipt_uuid = ? AND type = 'sell'");

// Positions merge the rows of one menu item at one unit price: their sums
// and quantities add up, the menu price stays that of one unit.
const QString positionsSql = QStringLiteral(
    "SELECT CASE WHEN m.is_bulk = 1 OR ri.is_recipe_change = 1 OR ri.markcode IS NOT NULL THEN ri.uuid"
    " ELSE ri.menu_id END AS group_id,"
    " m.is_bulk AS is_bulk, m.measurement_code AS measurement_code, m.vat AS vat, m.name AS name,"
    " recipe.name AS recipe_name, ri.uuid AS uuid, ri.markcode AS markcode,"
    " MAX(ri.menu_price) AS menu_price, SUM(ri.quantity) AS quantity,"
    " SUM(ri.discount_amount) + SUM(ri.discount_receipt) AS total_discount,"
    " SUM(ri.total) AS total_amount, SUM(ri.total) * 1.0 / SUM(ri.quantity) AS price_amount,"
    " kpo.system_code AS payment_object, r.taxation AS taxation,"
    " chz.req_id AS reqId, chz.req_timestamp AS req_timestamp, chz.inst AS cl_inst, chz.version AS cl_version"
    " FROM receipt_item ri"
    " LEFT JOIN menu m ON m.id = ri.menu_id"
    " LEFT JOIN receipt r ON r.uuid = ri.receipt_uuid"
    " LEFT JOIN (SELECT code, req_id, req_timestamp, inst, version FROM chz_logs"
    " ORDER BY req_timestamp DESC LIMIT 1) chz ON chz.code = ri.markcode"
    " LEFT JOIN kkt_payment_object kpo ON kpo.id = m.kkt_payment_object_id"
    " LEFT JOIN recipe ON recipe.id = ri.recipe_id"
    " WHERE ri.receipt_uuid = ? AND ri.deleted_at IS NULL"
    " GROUP BY ri.price, group_id ORDER BY MIN(ri.created_at), MIN(ri.rowid)");

// Hundredths from a money value of the store or a computation, half up.
int hundredths(double value)
{
    return int(std::llround(value));
}

double round2(double value)
{
    return KktPrintingShared::roundMoney(value);
}

// The quantities of the first split position tried one after another: the
// step, then the step added again and again. The sums are those the repeated
// addition makes, to the last bit (the split rounds the one it takes to the
// millionths a register reads), but
// reach() leaps over a run of steps at once: between two powers of two the
// doubles lie evenly, so each addition there adds the same amount, unless the
// step falls halfway between two neighbours (then one at a time). Far enough
// out the step no longer changes the sum: the steps have stalled.
class QuantitySteps
{
public:
    explicit QuantitySteps(double step) : m_step(step), m_sum(step) {}

    double sum() const { return m_sum; }
    bool stalled() const { return m_sum + m_step == m_sum; }
    void next() { m_sum += m_step; }

    // Steps on to the first sum not below the target; false when the steps
    // stall before it.
    bool reach(double target)
    {
        while (m_sum < target) {
            if (stalled())
                return false;
            int exponent = 0;
            std::frexp(m_sum, &exponent);
            const double top = std::ldexp(1.0, exponent);
            const double unit = std::ldexp(1.0, exponent - 53);
            const double rise = (m_sum + m_step) - m_sum;
            qint64 leap = 0;
            if (std::fmod(m_step, unit) != unit / 2) {
                // Whole rises that stay below both the power of two and the target.
                leap = qint64((top - m_sum) / unit - 1) / qint64(rise / unit);
                const double toTarget = std::ceil((target - m_sum) / rise);
                if (toTarget < double(leap))
                    leap = qint64(toTarget);
                while (leap > 0 && m_sum + double(leap) * rise >= target)
                    --leap;
            }
            m_sum += double(leap) * rise;
            next();
        }
        return true;
    }

private:
    double m_step;
    double m_sum;
};

// A quantity as a register reads it: to millionths, as the nearest double to
// that decimal figure (5.4999999999999964 goes as 5.5).
double registerQuantity(double quantity)
{
    return double(Money::scaledQuantity(quantity)) / double(Money::QuantityScale);
}

// The quantities Money::scaledQuantity holds in millionths without reaching
// its bound of 2^61 millionths.
constexpr double MillionthsBound = double(qint64(1) << 61) / double(Money::QuantityScale);

// How many steps of the first quantity are tried with every pair of prices:
// the whole of any position up to a hundred units.
constexpr int firstSteps = 1000;

} // namespace

PrintKktReceipt::~PrintKktReceipt()
{
    for (SellRecord* record : std::as_const(items))
        deleteSellRecord(record);
    qDeleteAll(preItems);
}

QFuture<void> PrintKktReceipt::init()
{
    return QtConcurrent::run([this] { read(); });
}

QList<SellRecord*> PrintKktReceipt::takeItems()
{
    return std::exchange(items, {});
}

QList<Printing::DocText*> PrintKktReceipt::takePreItems()
{
    return std::exchange(preItems, {});
}

void PrintKktReceipt::read()
{
    QSqlQuery query = AsyncSQLQuery::execHere(paymentsSql, {receiptUuid});
    while (query.next()) {
        SellPayment payment;
        payment.kind = query.value(QStringLiteral("type")).toString() == QLatin1String("cash") ? 0 : 1;
        payment.sum = hundredths(query.value(QStringLiteral("amount")).toDouble()) + (payment.kind == 0 ? change : 0);
        payments.append(payment);
    }
    query.finish();

    if (!baseReceiptUuid.isEmpty() || correction) {
        const QString uuid = !baseReceiptUuid.isEmpty() && !correction ? baseReceiptUuid : receiptUuid;
        query = AsyncSQLQuery::execHere(signSql, {uuid});
        if (query.next()) {
            auto* attribute = new SellTaskAttribute;
            attribute->value = query.value(QStringLiteral("kkt_doc_sign")).toString();
            attribute->print = printAttribute;
            items.append(attribute);
        }
        query.finish();
    }

    query = AsyncSQLQuery::execHere(positionsSql, {receiptUuid});
    while (query.next()) {
        SellTaskItem item;
        item.name = query.value(QStringLiteral("name")).toString();
        item.price = hundredths(query.value(QStringLiteral("price_amount")).toDouble());
        item.amount = hundredths(query.value(QStringLiteral("total_amount")).toDouble());
        item.isBulk = query.value(QStringLiteral("is_bulk")).toBool();
        item.quantity = query.value(QStringLiteral("quantity")).toDouble();
        item.markcode = query.value(QStringLiteral("markcode")).toString();
        item.measurementCode = query.value(QStringLiteral("measurement_code")).toInt();
        item.vat = query.value(QStringLiteral("vat")).toString();
        item.menuPrice = hundredths(query.value(QStringLiteral("menu_price")).toDouble());
        item.totalDiscount = hundredths(query.value(QStringLiteral("total_discount")).toDouble());
        item.recipeName = query.value(QStringLiteral("recipe_name")).toString();
        item.reqId = query.value(QStringLiteral("reqId")).toString();
        item.reqTimestamp = query.value(QStringLiteral("req_timestamp")).toString();
        item.clVersion = query.value(QStringLiteral("cl_version")).toString();
        item.clInst = query.value(QStringLiteral("cl_inst")).toString();
        item.paymentObject = query.value(QStringLiteral("payment_object")).toInt();
        item.horeca = horeca;
        if (!item.recipeName.isEmpty())
            item.name = QStringLiteral("%1(%2)").arg(item.name, item.recipeName);

        SellTaskItem first;
        SellTaskItem second;
        const bool off = std::abs(item.quantity * double(item.price) - double(item.amount)) > 1e-6;
        if (item.isBulk && off && splitWeighed(item, &first, &second)) {
            items.append(new SellTaskItem(first));
            items.append(new SellTaskItem(second));
        } else {
            items.append(new SellTaskItem(item));
        }
    }
    query.finish();

    if (!orderNumber.isEmpty()) {
        preItems.append(new Printing::DocText(QStringLiteral("\n"), Qt::AlignCenter, false, false));
        preItems.append(new Printing::DocText(
            QCoreApplication::translate("QObject", "ЗАКАЗ №%1").arg(orderNumber), Qt::AlignCenter, true, true));
        preItems.append(new Printing::DocText(QStringLiteral("\n"), Qt::AlignCenter, false, false));
    }
}

bool PrintKktReceipt::splitWeighed(const SellTaskItem& item, SellTaskItem* first, SellTaskItem* second)
{
    const double price = KktPrintingShared::centsToMoney(item.price);
    const double total = KktPrintingShared::centsToMoney(item.amount);
    const double prices[3] = {round2(price - 0.01), price, round2(price + 0.01)};
    const double quantity = item.quantity;
    const double step = quantity > 0 && quantity < 1 ? 0.01 : 0.1;
    // Sums are made on the quantities in millionths, which Money holds up to
    // some two trillion units (far beyond what any register takes); a
    // quantity beyond that has no split.
    if (!std::isfinite(quantity) || std::abs(quantity) >= MillionthsBound)
        return false;

    // A pair fits where the register's own sums of the two positions add up
    // to the amount: it reads each quantity to millionths and rounds price
    // times quantity to the kopeck, halves up, on the decimal figures. (The
    // products of the binary step sums missed it by a kopeck: 55 steps of 0.1
    // make 5.4999999999999964, whose product with 86.91 rounds to 478.00,
    // while the register, reading 5.5, makes 478.01.)
    const int cents[3] = {item.price - 1, item.price, item.price + 1};
    const auto fitsAt = [&](double steps) {
        const double q1 = registerQuantity(steps);
        const double q2 = registerQuantity(quantity - q1);
        if (q2 <= 0)
            return false;
        for (const int p1 : cents) {
            for (const int p2 : cents) {
                // A register takes no price below zero (the sale would be
                // refused for it): a unit price of 0 splits at 0 and 0.01.
                if (p1 < 0 || p2 < 0)
                    continue;
                const qint64 a1 = Money::times(p1, q1);
                const qint64 a2 = Money::times(p2, q2);
                if (a1 + a2 != item.amount)
                    continue;
                *first = item;
                *second = item;
                first->price = p1;
                first->quantity = q1;
                first->amount = int(a1);
                second->price = p2;
                second->quantity = q2;
                second->amount = int(a2);
                const float share = float(first->amount) / (float(first->amount) + float(second->amount));
                first->totalDiscount = int(float(item.totalDiscount) * share);
                second->totalDiscount = item.totalDiscount - first->totalDiscount;
                return true;
            }
        }
        return false;
    };

    // The first quantities in steps of the step, the first pair that fits at
    // the smallest of them. The first steps are all tried, with every pair;
    // further on only where a pair of two different prices can fit at all:
    // q1 * p1 + q2 * p2 lies q1 * (p1 - p2) away from quantity * p2, and the
    // two roundings move it by a hundredth at most. (Whether a pair of one
    // price fits repeats every hundred steps at most, all seen among the
    // first.) Trying every step of a big quantity took hours, and never ended
    // where the step no longer changes the first quantity.
    QList<std::pair<double, double>> stretches{{step, step * firstSteps}};
    for (const double p1 : prices) {
        for (const double p2 : prices) {
            if (p1 == p2)
                continue;
            const double centre = (total - quantity * p2) / (p1 - p2);
            const double reach = 0.011 / std::abs(p1 - p2) + 2 * step;
            if (std::isfinite(centre))
                stretches.append({centre - reach, centre + reach});
        }
    }
    std::sort(stretches.begin(), stretches.end());

    QuantitySteps q1(step);
    for (const auto& [from, to] : std::as_const(stretches)) {
        if (!q1.reach(from))
            return false;
        for (; q1.sum() <= to; q1.next()) {
            if (q1.sum() >= quantity)
                return false;
            if (fitsAt(q1.sum()))
                return true;
            if (q1.stalled())
                return false;
        }
    }
    return false;
}

} // namespace Kkt
