#include "devices/kkt/lastdocument.h"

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
    if (!std::isfinite(number) || number < 0 || number != std::floor(number) || number > 9007199254740992.0)
        return unknown;
    return qint64(number);
}

QString textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

QJsonObject LastDocument::toJson() const
{
    QJsonObject object;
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
    if (openDocument >= 0)
        object.insert(QStringLiteral("open_document"), openDocument == 1);
    if (!registerNumber.isEmpty())
        object.insert(QStringLiteral("register_number"), registerNumber);
    if (!fnNumber.isEmpty())
        object.insert(QStringLiteral("fn_number"), fnNumber);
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
    document.openDocument = open.isBool() ? (open.toBool() ? 1 : 0) : -1;
    document.registerNumber = textOf(object, QStringLiteral("register_number"));
    document.fnNumber = textOf(object, QStringLiteral("fn_number"));
    return document;
}

} // namespace Kkt
