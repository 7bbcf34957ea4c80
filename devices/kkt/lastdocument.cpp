/*
 * Converts LastDocument to and from JSON and takes comparable facts out of receipt tasks. Lines
 * and the non-cash sum can come from a BaseSellTask or from a task's JSON, and both routes give
 * thousandths and kopecks, so the results can be compared directly. The "unknown" values decide
 * what toJson leaves out and what fromJson puts back. Fiscal signs are brought to one form for
 * comparing and another for keeping, the second built on the first.
 */
#include "devices/kkt/lastdocument.h"

#include "devices/kkt/fiscalparamsparser.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/selltaskitem.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace Kkt {

namespace {

// A whole number of the object, or `unknown` when the key is missing, not a
// number, not whole or below zero.
qint64 wholeOf(const QJsonObject& object, const QString& key, qint64 unknown)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return unknown;
    const double number = value.toDouble();
    // Above 2^53 a double no longer holds every whole number, so a larger value may already differ
    // from the one written. The tests also keep the cast below within range: 12.0 gives 12, while
    // 12.5, -1 and 1e300 give `unknown`.
    if (!std::isfinite(number) || number < 0 || number != std::floor(number) || number > 9007199254740992.0)
        return unknown;
    return qint64(number);
}

QString textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// Thousandths of a quantity, to the nearest one.
qint64 thousandths(double quantity)
{
    // The bound keeps the product below 9.0e15, where a double still tells whole numbers apart and
    // the result fits 64 bits. 0.25 gives 250, 0.0004 gives 0.
    return std::isfinite(quantity) && std::fabs(quantity) < 9.0e12 ? qint64(std::llround(quantity * 1000)) : -1;
}

// Kopecks of a sum in currency units as a task's JSON writes it; -1 for no number.
qint64 kopecksOf(const QJsonValue& value)
{
    return value.isDouble() ? qint64(hundredthsOfUnits(value.toDouble())) : -1;
}

} // namespace

QJsonObject LastDocument::toJson() const
{
    QJsonObject object;
    // The conditions here follow each field's own unknown value: a document number of 0 means an
    // empty storage and is written, while a dateTime of 0 means unknown and is not.
    if (documentNumber >= 0)
        object.insert(QStringLiteral("document_number"), documentNumber);
    if (!fiscalSign.isEmpty())
        object.insert(QStringLiteral("fiscal_sign"), fiscalSign);
    if (!documentType.isEmpty())
        object.insert(QStringLiteral("document_type"), documentType);
    if (total >= 0)
        object.insert(QStringLiteral("total"), total);
    if (dateTime > 0)
        object.insert(QStringLiteral("date_time"), dateTime);
    if (receiptNumber >= 0)
        object.insert(QStringLiteral("receipt_number"), receiptNumber);
    if (shiftNumber >= 0)
        object.insert(QStringLiteral("shift_number"), shiftNumber);
    // Three states go into a JSON boolean plus absence: 1 is true, 0 is false, and -1 leaves the
    // key out.
    if (openDocument >= 0)
        object.insert(QStringLiteral("open_document"), openDocument == 1);
    if (cancelledOpen)
        object.insert(QStringLiteral("cancelled_open"), true);
    if (!registerNumber.isEmpty())
        object.insert(QStringLiteral("register_number"), registerNumber);
    if (!fnNumber.isEmpty())
        object.insert(QStringLiteral("fn_number"), fnNumber);
    if (!lines.isEmpty()) {
        QJsonArray positions;
        for (const Line& line : lines)
            positions.append(QJsonObject{{QStringLiteral("name"), line.name},
                                         {QStringLiteral("quantity"), line.quantity},
                                         {QStringLiteral("amount"), line.amount}});
        object.insert(QStringLiteral("lines"), positions);
    }
    if (nonCash >= 0)
        object.insert(QStringLiteral("non_cash"), nonCash);
    if (!operatorName.isEmpty())
        object.insert(QStringLiteral("operator"), operatorName);
    // Tests marksRead and not the text, so that "read, but no mark" is written as an empty string.
    // fromJson takes the presence of that string as marksRead.
    if (marksRead)
        object.insert(QStringLiteral("sale_mark"), saleMark);
    return object;
}

LastDocument LastDocument::fromJson(const QJsonObject& object)
{
    LastDocument document;
    document.documentNumber = wholeOf(object, QStringLiteral("document_number"), -1);
    document.fiscalSign = textOf(object, QStringLiteral("fiscal_sign"));
    document.documentType = textOf(object, QStringLiteral("document_type"));
    document.total = wholeOf(object, QStringLiteral("total"), -1);
    document.dateTime = wholeOf(object, QStringLiteral("date_time"), 0);
    document.receiptNumber = wholeOf(object, QStringLiteral("receipt_number"), -1);
    document.shiftNumber = wholeOf(object, QStringLiteral("shift_number"), -1);
    const QJsonValue open = object.value(QStringLiteral("open_document"));
    // Only a real boolean counts; with plain toBool() a missing key would read as "no document
    // open" instead of unknown.
    document.openDocument = open.isBool() ? (open.toBool() ? 1 : 0) : -1;
    document.cancelledOpen = object.value(QStringLiteral("cancelled_open")).toBool();
    document.registerNumber = textOf(object, QStringLiteral("register_number"));
    document.fnNumber = textOf(object, QStringLiteral("fn_number"));
    for (const QJsonValue& value : object.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject position = value.toObject();
        Line line{textOf(position, QStringLiteral("name")), wholeOf(position, QStringLiteral("quantity"), -1),
                  wholeOf(position, QStringLiteral("amount"), -1)};
        // One unreadable line discards the lines already read as well, since a shortened list
        // would look like a receipt with fewer positions.
        if (!value.isObject() || line.quantity < 0 || line.amount < 0) {
            document.lines.clear();
            break;
        }
        document.lines.append(line);
    }
    document.nonCash = wholeOf(object, QStringLiteral("non_cash"), -1);
    document.operatorName = textOf(object, QStringLiteral("operator"));
    const QJsonValue mark = object.value(QStringLiteral("sale_mark"));
    document.marksRead = mark.isString();
    document.saleMark = mark.toString();
    return document;
}

QList<LastDocument::Line> LastDocument::linesOf(const BaseSellTask& receipt)
{
    QList<Line> lines;
    for (const SellRecord* record : receipt.items) {
        // The kind must be checked before the cast below: the list also holds records that are not
        // SellTaskItem.
        if (record->kind != SellPosition)
            continue;
        const auto* item = static_cast<const SellTaskItem*>(record);
        // simplified() trims the name and folds runs of blanks into one, so spacing alone does not
        // make two names differ. linesOfTask does the same.
        lines.append({item->name.simplified(), thousandths(item->quantity), item->amount});
    }
    return lines;
}

QList<LastDocument::Line> LastDocument::linesOfTask(const QJsonObject& task)
{
    QList<Line> lines;
    for (const QJsonValue& value : task.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("type")).toString() != QLatin1String("position"))
            continue;
        const QJsonValue quantity = item.value(QStringLiteral("quantity"));
        // A position without a numeric quantity or sum stays in the list with -1 in that place, so
        // the count and order of positions are kept.
        lines.append({item.value(QStringLiteral("name")).toString().simplified(),
                      quantity.isDouble() ? thousandths(quantity.toDouble()) : -1,
                      kopecksOf(item.value(QStringLiteral("amount")))});
    }
    return lines;
}

qint64 LastDocument::nonCashOf(const BaseSellTask& receipt)
{
    qint64 sum = 0;
    for (const SellPayment& payment : receipt.payments) {
        // Kind 0 is cash. A receipt with no payments gives 0 here, whereas nonCashOfTask answers
        // -1 for an empty list.
        if (payment.kind != 0)
            sum += payment.sum;
    }
    return sum;
}

qint64 LastDocument::nonCashOfTask(const QJsonObject& task)
{
    const QJsonArray payments = task.value(QStringLiteral("payments")).toArray();
    if (payments.isEmpty())
        return -1;
    qint64 sum = 0;
    for (const QJsonValue& value : payments) {
        const QString type = value.toObject().value(QStringLiteral("type")).toString();
        const qint64 paid = kopecksOf(value.toObject().value(QStringLiteral("sum")));
        // A single unreadable sum, even of a cash payment, makes the whole result unknown rather
        // than too small. Payments of 100.00 in "cash" and 50.00 of another type give 5000.
        if (paid < 0)
            return -1;
        if (type != QLatin1String("0") && type != QLatin1String("cash"))
            sum += paid;
    }
    return sum;
}

QString LastDocument::saleMarkOfTask(const QJsonObject& task)
{
    for (const QJsonValue& value : task.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        // The first attribute with the right name decides, even if its value is empty.
        if (item.value(QStringLiteral("type")).toString() == QLatin1String("userAttribute")
            && item.value(QStringLiteral("name")).toString() == SaleMarkName)
            return item.value(QStringLiteral("value")).toString();
    }
    return {};
}

QString LastDocument::signKey(const QString& sign)
{
    const QString digits = sign.trimmed();
    qsizetype zeros = 0;
    // Zeros are skipped as characters, without converting to a number, so a text of any length or
    // with letters passes through. "0934137851" becomes "934137851" and "000" becomes empty.
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    // Never a null text: bound to a query, that would be NULL, not "".
    const QString key = digits.mid(zeros);
    return key.isNull() ? QStringLiteral("") : key;
}

QString LastDocument::printedSign(const QString& sign)
{
    const QString key = signKey(sign);
    if (key.isEmpty())
        return QStringLiteral("");
    // Not a sign of the register's form (digits, at most ten): as it came,
    // for a person to see what it was.
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return sign.trimmed();
    }
    // The length is judged without leading zeros, but a key that is too long returns the trimmed
    // original, zeros included. "934137851" has nine digits and gets one zero in front.
    return key.size() > 10 ? sign.trimmed() : key.rightJustified(10, QLatin1Char('0'));
}

} // namespace Kkt
