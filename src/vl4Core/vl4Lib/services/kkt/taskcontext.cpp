/*
 * Turns a TaskContext into JSON and back without dropping what it cannot interpret. fromJson()
 * sends each key either to its field or to others, and toJson() starts from others and lays the
 * set fields over it, so foreign keys survive a round trip. fromText() adds the parsing of stored
 * text in front of fromJson(). A single unreadable value is reported in error but does not stop
 * the rest from being read.
 */
#include "services/kkt/taskcontext.h"

#include "utils/jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace Kkt {

namespace {

const QString HandlerKey = QStringLiteral("handler");
// The queries in taskdispatcher.cpp spell this key themselves, as '$.receipt_uuid' in
// json_extract, so a change here has to be made there as well.
const QString ReceiptKey = QStringLiteral("receipt_uuid");
const QString ReceiptNumberKey = QStringLiteral("receipt_number");
const QString FiscalTypeKey = QStringLiteral("fiscal_type");
const QString TotalKey = QStringLiteral("total");
const QString FamilyKey = QStringLiteral("family");
const QString DeviceKey = QStringLiteral("kkt_uuid");
const QString RepeatedRowKey = QStringLiteral("journal_uuid");
const QString DocBeforeKey = QStringLiteral("doc_before");
const QString RunJournalKey = QStringLiteral("run_journal_uuid");

// A whole number in JSON (a double without a fraction, within qint64).
bool wholeOf(const QJsonValue& value, qint64* whole)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The limit of 9.0e15 lies just under 2^53 (about 9.007e15), up to which a double holds each
    // whole number exactly. So 12.5 is refused for its fraction, and 1e16 for its size.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return false;
    *whole = qint64(number);
    return true;
}

} // namespace

bool TaskContext::isEmpty() const
{
    // Compares with a fresh context field by field. An explicit empty handler list is therefore
    // not empty, because it sets handlersListed.
    return *this == TaskContext();
}

QJsonObject TaskContext::toJson() const
{
    // Starting from others lets a set field overwrite an unreadable value kept under the same key.
    // If the field is unset, the kept value is written back as it came.
    QJsonObject object = others;
    // A listed context is written as an array even with no names or one. Without the flag just the
    // first name is stored, so more than one handler needs handlersListed.
    if (handlersListed)
        object.insert(HandlerKey, QJsonArray::fromStringList(handlers));
    else if (!handlers.isEmpty())
        object.insert(HandlerKey, handlers.first());
    const auto text = [&object](const QString& key, const QString& value) {
        if (!value.isEmpty())
            object.insert(key, value);
    };
    text(ReceiptKey, receiptUuid);
    text(ReceiptNumberKey, receiptNumber);
    text(FiscalTypeKey, fiscalType);
    // 0 is a real total and is written; just negative values count as none.
    if (total >= 0)
        object.insert(TotalKey, total);
    if (family >= 0)
        object.insert(FamilyKey, family);
    text(DeviceKey, deviceUuid);
    text(RepeatedRowKey, repeatedJournalUuid);
    if (docBefore >= 0)
        object.insert(DocBeforeKey, docBefore);
    text(RunJournalKey, runJournalUuid);
    return object;
}

QByteArray TaskContext::toText() const
{
    return JsonWriter::compact(toJson());
}

TaskContext TaskContext::fromJson(const QJsonObject& object, QString* error)
{
    TaskContext context;
    QStringList wrong;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        bool read = true;
        qint64 whole = 0;
        if (key == HandlerKey) {
            if (value.isString()) {
                context.handlers = {value.toString()};
            } else if (value.isArray()) {
                QStringList names;
                // One element that is no string spoils the whole list: the array then goes to
                // others rather than giving a shortened run of handlers.
                for (const QJsonValue& name : value.toArray()) {
                    read = read && name.isString();
                    names << name.toString();
                }
                if (read) {
                    context.handlers = names;
                    context.handlersListed = true;
                }
            } else {
                read = false;
            }
        } else if (key == ReceiptKey || key == ReceiptNumberKey || key == FiscalTypeKey || key == DeviceKey
                   || key == RepeatedRowKey || key == RunJournalKey) {
            read = value.isString();
            if (read) {
                // The last branch stands for RunJournalKey without testing it. A new text key must
                // be added both to the condition above and to this chain, or it would land in
                // runJournalUuid.
                QString& field = key == ReceiptKey         ? context.receiptUuid
                                 : key == ReceiptNumberKey ? context.receiptNumber
                                 : key == FiscalTypeKey    ? context.fiscalType
                                 : key == DeviceKey        ? context.deviceUuid
                                 : key == RepeatedRowKey   ? context.repeatedJournalUuid
                                                           : context.runJournalUuid;
                field = value.toString();
            }
        } else if (key == TotalKey || key == DocBeforeKey) {
            // -1 is accepted as the written form of "none"; -2 or 3.5 is unreadable. whole is
            // compared after wholeOf() has succeeded, since it is not set otherwise.
            read = wholeOf(value, &whole) && whole >= -1;
            if (read)
                (key == TotalKey ? context.total : context.docBefore) = whole;
        } else if (key == FamilyKey) {
            read = wholeOf(value, &whole) && whole >= -1 && whole <= 1000;
            if (read)
                context.family = int(whole);
        } else {
            // A key this form does not know is no error, so it skips the wrong list below.
            context.others.insert(key, value);
            continue;
        }
        if (!read) {
            context.others.insert(key, value);
            wrong << key;
        }
    }
    if (error)
        *error = wrong.isEmpty() ? QString()
                                 : QStringLiteral("task context: unreadable value of %1").arg(wrong.join(QStringLiteral(", ")));
    return context;
}

TaskContext TaskContext::fromText(const QByteArray& text, QString* error)
{
    // A row written without a context holds none (NULL or an empty text).
    if (text.trimmed().isEmpty()) {
        // Having no context is a normal state, so the error is cleared rather than filled.
        if (error)
            error->clear();
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    // Valid JSON may still be no object: "[1]" parses without an error and gets the second
    // message.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError
                         ? QStringLiteral("task context: not JSON (%1 at %2)").arg(parse.errorString()).arg(parse.offset)
                         : QStringLiteral("task context: not a JSON object");
        return {};
    }
    return fromJson(document.object(), error);
}

} // namespace Kkt
