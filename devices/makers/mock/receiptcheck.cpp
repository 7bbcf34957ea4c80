/*
 * Decides whether a receipt in JSON form can be accepted and gives the translated reason when it
 * cannot. One check looks at the structure, the other at the arithmetic; both stop at the first
 * fault found and take their words from one table of refusals. The arithmetic check relies on the
 * shape the structure check has established, so the structure has to be checked first.
 */
#include "devices/makers/mock/receiptcheck.h"

#include "devices/tables/mock-receipt-refusals.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace Mock {

namespace {

QString refusal(ReceiptRefusalId id)
{
    // The row is picked by the id's integer value, so the table's rows must stay in the order of
    // the enum.
    return QCoreApplication::translate("QObject", receiptRefusals[int(id)].message);
}

} // namespace

QString ReceiptCheck::checkReceipt(const QJsonDocument& document)
{
    if (!document.isObject())
        return refusal(ReceiptRefusalId::documentBroken);
    const QJsonObject receipt = document.object();
    if (!receipt.contains(QStringLiteral("payments")))
        return refusal(ReceiptRefusalId::noPayments);
    const QJsonArray payments = receipt.value(QStringLiteral("payments")).toArray();
    if (payments.isEmpty())
        return refusal(ReceiptRefusalId::paymentsEmpty);
    for (const QJsonValue& payment : payments) {
        if (!payment.isObject())
            return refusal(ReceiptRefusalId::paymentNotObject);
        const QJsonObject fields = payment.toObject();
        if (!fields.contains(QStringLiteral("type")))
            return refusal(ReceiptRefusalId::paymentTypeUnknown);
        // toString gives the empty text for a JSON number, so a type written as 0 instead of "0"
        // is refused too.
        const QString type = fields.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("0") && type != QLatin1String("1"))
            return refusal(ReceiptRefusalId::paymentTypeUnknown);
    }
    // Presence comes before kind, so that a missing key is reported by its name and not as a value
    // of the wrong kind.
    for (const char* key : {"operator", "items", "type", "taxationType"}) {
        if (!receipt.contains(QLatin1String(key)))
            return refusal(ReceiptRefusalId::requiredKeyMissing).arg(QLatin1String(key));
    }
    if (!receipt.value(QStringLiteral("operator")).isObject())
        return refusal(ReceiptRefusalId::operatorNotObject);
    if (!receipt.value(QStringLiteral("items")).isArray())
        return refusal(ReceiptRefusalId::itemsNotArray);
    return {};
}

QString ReceiptCheck::checkSums(const QJsonDocument& document)
{
    const QJsonObject receipt = document.object();
    const double total = receipt.value(QStringLiteral("total")).toDouble();
    double itemsSum = 0;
    for (const QJsonValue& value : receipt.value(QStringLiteral("items")).toArray()) {
        if (!value.isObject())
            return refusal(ReceiptRefusalId::itemNotObject);
        const QJsonObject item = value.toObject();
        // A position lacking one of the three fields is passed over and adds nothing to the sum
        // the total is compared with.
        if (!item.contains(QStringLiteral("amount")) || !item.contains(QStringLiteral("quantity"))
            || !item.contains(QStringLiteral("price")))
            continue;
        const double amount = item.value(QStringLiteral("amount")).toDouble();
        const double quantity = item.value(QStringLiteral("quantity")).toDouble();
        const double price = item.value(QStringLiteral("price")).toDouble();
        if (amount != quantity * price)
            return refusal(ReceiptRefusalId::itemSumWrong);
        itemsSum += amount;
    }
    if (total != itemsSum)
        return refusal(ReceiptRefusalId::totalMismatch);

    double paid = 0;
    double cash = 0;
    for (const QJsonValue& value : receipt.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        if (!payment.contains(QStringLiteral("sum")) || !payment.contains(QStringLiteral("type")))
            return refusal(ReceiptRefusalId::paymentIncomplete);
        const double sum = payment.value(QStringLiteral("sum")).toDouble();
        paid += sum;
        if (payment.value(QStringLiteral("type")).toString() == QLatin1String("0"))
            cash += sum;
    }
    // Change is given from cash, and the cash has to exceed it. For items of 100, card 60 with
    // cash 50 overpays by 10 and passes; card 100 with cash 10 also overpays by 10, but the cash
    // is no more than the change, so it is refused.
    if (paid > itemsSum && cash <= paid - itemsSum)
        return refusal(ReceiptRefusalId::changeImpossible);
    return {};
}

} // namespace Mock
