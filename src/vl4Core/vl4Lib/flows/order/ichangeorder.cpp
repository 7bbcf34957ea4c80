/*
 * Works out the number of the next order from the newest stored ones. nextOrderNumber turns the
 * point's numbering mode into an SQL filter and a loop switch, reads the numbers of the orders
 * that share the latest creation time, and passes them to numberAfter, which finds the end of
 * their run. Nothing is reserved or written here, so a second call sees a number as taken after
 * the order that uses it has been saved.
 */
#include "flows/order/ichangeorder.h"

#include "appcore/appenv.h"
#include "config/pointconfig.h"
#include "repos/readerquery.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

IChangeOrder::IChangeOrder(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                           const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log)
{
}

int IChangeOrder::numberValue(const QString& number)
{
    // All other characters are dropped before parsing, so "A-12" reads as 12 and "1-2" also as 12.
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    QString digits = number;
    digits.remove(notDigit);
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

QString IChangeOrder::numberAfter(const QStringList& newestNumbers, bool loop)
{
    // With the loop on, 99 gives 100, while 100 and 250 both give 1. The sum is made in 64 bits,
    // so the largest int can still be stepped up by one.
    auto successor = [loop](qint64 value) -> qint64 { return loop && value >= 100 ? 1 : value + 1; };
    QSet<qint64> values;
    for (const QString& number : newestNumbers)
        values.insert(numberValue(number));
    if (values.isEmpty())
        return QStringLiteral("1");

    // The newest of equally new orders is the end of their run of numbers.
    qint64 last = -1;
    // In a loop mode {99, 100, 1} gives 1 here, the one value whose successor (2) is absent, and
    // so the next number is 2. Taking the largest value would give 100 and hand out 1 a second
    // time.
    for (const qint64 value : std::as_const(values)) {
        if (!values.contains(successor(value)) && value > last)
            last = value;
    }
    // Reached when each value's successor is present, as with all of 1 to 100 in a loop mode; the
    // largest, 100, then leads back to 1.
    if (last < 0) {
        for (const qint64 value : std::as_const(values))
            last = std::max(last, value);
    }
    return QString::number(successor(last));
}

QString IChangeOrder::nextOrderNumber() const
{
    using Numbering = PointConfig::TypeNumberingOrders;
    // A mode that matches none of the constants below leaves all three flags false: live orders of
    // the whole point, without a loop.
    const QString mode = env->pointConfig.value().type_numbering_orders;
    const bool withDeleted = mode == Numbering::NUMBERING_POINT_WITH_DELETED
                          || mode == Numbering::NUMBERING_LOOP_100_WITH_DELETED
                          || mode == Numbering::NUMBERING_SHIFT_WITH_DELETED;
    const bool byShift =
        mode == Numbering::NUMBERING_SHIFT_WITHOUT_DELETED || mode == Numbering::NUMBERING_SHIFT_WITH_DELETED;
    const bool loop = mode == Numbering::NUMBERING_LOOP_100_WITH_DELETED
                   || mode == Numbering::NUMBERING_LOOP_100_WITHOUT_DELETED;

    QString scope = QStringLiteral("number IS NOT NULL AND number <> ''");
    QVariantList scopeValues;
    if (byShift) {
        scope += QStringLiteral(" AND shift_uuid = ?");
        scopeValues << ReaderQuery::text(env->generalShift.value().uuid);
    }
    if (!withDeleted)
        scope += QStringLiteral(" AND deleted_at IS NULL");

    // arg() fills both places of %1, so the filter holds for the outer rows and for MAX alike, and
    // its values are bound twice. Without it outside, an excluded order of the same second would
    // slip in.
    const QStringList numbers =
        ReaderQuery::values<QString>(QStringLiteral("SELECT number FROM `order` WHERE %1 AND created_at ="
                                                    " (SELECT MAX(created_at) FROM `order` WHERE %1)")
                                         .arg(scope),
                                     scopeValues + scopeValues, QStringLiteral("number"),
                                     [](const QVariant& value) { return value.toString(); })
            .result();
    return numberAfter(numbers, loop);
}
