/*
 * Writes fiscal register tasks as JSON text and builds them again from a stored form. Writing
 * streams keys straight into JsonWriter, and encode() gets its object by parsing that same text,
 * so the two outputs cannot drift apart. Reading goes through Reader, which notes the first wrong
 * field and carries on with default values. decode() therefore runs to its end, looks at the error
 * once and drops the half-read task if there is one. The number under "kind" picks the task class
 * in both directions, and "record" tells the entries of a receipt apart.
 */
#include "services/kkt/taskcodec.h"

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/syncdatatimetask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/printing/documents/doctext.h"
#include "services/kkt/selltask.h"
#include "utils/jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace Kkt {

namespace {

// Reads the fields of one object, remembering the first field of a wrong kind.
class Reader
{
public:
    // The object is held by value, so a Reader may be built on the temporary that toObject()
    // returns. A non-empty where prefixes the messages: a bad price inside an item reads "позиция:
    // поле «price»", one at the top level just "поле «price»".
    explicit Reader(const QJsonObject& object, const QString& where = {}) : m_object(object), m_where(where) {}

    // Missing and null both read as an empty string without an error. The other getters are
    // stricter: to them a null is a value of the wrong kind.
    QString text(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            fail(key);
        return value.toString();
    }
    bool flag(const char* key, bool fallback = false)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        if (!value.isBool())
            fail(key);
        return value.toBool(fallback);
    }
    // The default bounds are those of int, which is what lets callers cast the result with int()
    // without losing bits. A missing key gives 0 even when 0 lies outside the bounds, and is no
    // error.
    qint64 integer(const char* key, qint64 minimum = std::numeric_limits<int>::min(),
                   qint64 maximum = std::numeric_limits<int>::max())
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return 0;
        const double number = value.toDouble();
        // JSON numbers arrive as doubles, so a fraction is found by comparing with the floor: 2.5
        // against 2 fails, 2.0 passes. The range must hold before the cast, since casting an
        // out-of-range double to an integer is undefined.
        if (!value.isDouble() || std::floor(number) != number || number < double(minimum) || number > double(maximum)) {
            fail(key);
            return 0;
        }
        return qint64(number);
    }
    double real(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return 0;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            fail(key);
        return value.toDouble();
    }
    QJsonArray array(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            fail(key);
        return value.toArray();
    }
    // Unlike the other getters this one demands its key: a missing object fails just as one of a
    // wrong kind does.
    QJsonObject object(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isObject())
            fail(key);
        return value.toObject();
    }
    // Keeps the first complaint and ignores later ones, so the message names the field where
    // reading first went wrong.
    void fail(const char* key)
    {
        if (m_error.isEmpty())
            m_error = m_where.isEmpty() ? QStringLiteral("поле «%1»").arg(QLatin1String(key))
                                        : QStringLiteral("%1: поле «%2»").arg(m_where, QLatin1String(key));
    }
    // Passes a nested reader's error up to the outer one. An empty error changes nothing, so
    // callers hand over the result without testing it first.
    void failWith(const QString& error)
    {
        if (m_error.isEmpty())
            m_error = error;
    }
    const QString& error() const { return m_error; }

private:
    QJsonObject m_object;
    QString m_where;
    QString m_error;
};

// The forms are written with their keys in the order QJsonObject keeps them
// (by UTF-16 code units), so that the text is the one QJsonDocument writes.

void writeTexts(JsonWriter& json, const QList<Printing::DocText*>& texts)
{
    json.beginArray();
    for (const Printing::DocText* text : texts) {
        json.beginObject()
            .key("alignment").value(text->alignment)
            .key("big").value(text->big)
            .key("bold").value(text->bold)
            .key("text").value(text->text)
            .endObject();
    }
    json.endArray();
}

// A field added here goes to its sorted place among the keys ("recipeName" before "record" before
// "reqId") and needs its counterpart in decodeSell(), or it is lost when the form is read back.
void writePosition(JsonWriter& json, const SellTaskItem& item)
{
    json.beginObject().key("amount").value(item.amount).key("clInst").value(item.clInst);
    json.key("clVersion").value(item.clVersion).key("horeca").value(item.horeca).key("isBulk").value(item.isBulk);
    json.key("markcode").value(item.markcode).key("measurementCode").value(item.measurementCode);
    json.key("menuPrice").value(item.menuPrice).key("name").value(item.name);
    json.key("paymentObject").value(item.paymentObject).key("price").value(item.price);
    json.key("quantity").value(item.quantity).key("recipeName").value(item.recipeName);
    json.key("record").value(QStringLiteral("position")).key("reqId").value(item.reqId);
    json.key("reqTimestamp").value(item.reqTimestamp).key("totalDiscount").value(item.totalDiscount);
    json.key("vat").value(item.vat).endObject();
}

// Writes keys into an object the caller has already opened. The caller must place the call where
// these keys sort: after "body", "customName" and "items", before "payments" and "sum".
void writeOperator(JsonWriter& json, const ITask& task)
{
    json.key("kind").value(task.type).key("operatorName").value(task.operatorName);
    json.key("operatorVatin").value(task.operatorVatin);
}

void writeSell(JsonWriter& json, const BaseSellTask& task)
{
    json.key("clientEmail").value(task.clientEmail)
        .key("clientPhone").value(task.clientPhone)
        .key("correction").value(task.correction)
        .key("correctionBaseDate").value(task.correctionBaseDate)
        .key("correctionBaseNumber").value(task.correctionBaseNumber)
        .key("correctionType").value(task.correctionType)
        .key("items")
        .beginArray();
    for (const SellRecord* record : task.items) {
        // The kind field decides the cast. Whatever is not SellAttribute is taken for a
        // SellTaskItem, so a further kind of record needs its own branch before this one is
        // reached.
        if (record->kind == SellAttribute) {
            const auto* attribute = static_cast<const SellTaskAttribute*>(record);
            json.beginObject()
                .key("name").value(attribute->name)
                .key("print").value(attribute->print)
                .key("record").value(QStringLiteral("attribute"))
                .key("value").value(attribute->value)
                .endObject();
        } else {
            writePosition(json, *static_cast<const SellTaskItem*>(record));
        }
    }
    json.endArray();
    // The operator's keys stand in the middle of the receipt because "kind" and "operatorName"
    // sort between "items" and "payments".
    writeOperator(json, task);
    json.key("payments").beginArray();
    for (const SellPayment& payment : task.payments)
        json.beginObject().key("kind").value(payment.kind).key("sum").value(payment.sum).endObject();
    json.endArray();
    // The key is left without a value here; the array that writeTexts() opens next becomes it.
    json.key("postItems");
    writeTexts(json, task.postItems);
    json.key("preItems");
    writeTexts(json, task.preItems);
    json.key("print").value(task.print).key("receiptType").value(task.receiptType);
    json.key("saleMark").value(task.saleMark).key("taxation").value(task.taxation);
}

// Reads each line with a reader of its own and reports the first error to outer. A malformed line
// still yields a DocText, so the list keeps one element for each array entry until decode()
// rejects the whole task.
QList<Printing::DocText*> readTexts(const QJsonArray& array, const char* where, Reader& outer)
{
    QList<Printing::DocText*> texts;
    for (const QJsonValue& value : array) {
        Reader reader(value.toObject(), QLatin1String(where));
        // toObject() turns a non-object into an empty object, whose missing fields would all read
        // as defaults without an error. The explicit failure keeps a bare string or number from
        // passing as an empty line.
        if (!value.isObject())
            reader.fail("text");
        // The order in which constructor arguments are evaluated is not fixed, so with two wrong
        // fields in one line either may be the one named in the error.
        auto* text = new Printing::DocText(reader.text("text"), int(reader.integer("alignment", 0, 0xFFFF)),
                                           reader.flag("bold"), reader.flag("big"));
        texts.append(text);
        if (!reader.error().isEmpty())
            outer.failWith(reader.error());
    }
    return texts;
}

// Fills the receipt's own fields and leaves the operator to decode(). It returns a task even after
// errors; they stay in reader, and the caller must check them before using the result.
QSharedPointer<ITask> decodeSell(Reader& reader)
{
    auto task = QSharedPointer<SellTask>::create();
    task->receiptType = reader.text("receiptType");
    task->correction = reader.flag("correction");
    task->taxation = reader.text("taxation");
    task->clientPhone = reader.text("clientPhone");
    task->clientEmail = reader.text("clientEmail");
    task->correctionType = reader.text("correctionType");
    task->correctionBaseNumber = reader.text("correctionBaseNumber");
    // The bound is compared as a double. The full qint64 maximum would round up to 2^63, which no
    // longer fits the type; half of it rounds to 2^62, so a number that passes the check can still
    // be cast.
    task->correctionBaseDate = reader.integer("correctionBaseDate", 0, std::numeric_limits<qint64>::max() / 2);
    // A missing "print" means true, here and for attributes below, whereas a missing "correction"
    // means false.
    task->print = reader.flag("print", true);
    // A task stored before sales carried a mark has none: it sent none.
    task->saleMark = reader.text("saleMark");
    for (const QJsonValue& value : reader.array("payments")) {
        Reader payment(value.toObject(), QStringLiteral("оплата"));
        // Needed for the same reason as in readTexts(): an entry that is no object would otherwise
        // read as kind 0 with sum 0.
        if (!value.isObject())
            payment.fail("kind");
        // The kind may be 0 or 1 and the sum may not be negative, so {"kind": 2, "sum": 100} makes
        // the whole receipt fail.
        task->payments.append(
            SellPayment{int(payment.integer("kind", 0, 1)), int(payment.integer("sum", 0, std::numeric_limits<int>::max()))});
        reader.failWith(payment.error());
    }
    for (const QJsonValue& value : reader.array("items")) {
        Reader record(value.toObject(), QStringLiteral("позиция"));
        // "record" chooses between the two classes and must be matched by what writeSell() and
        // writePosition() put there.
        const QString kind = record.text("record");
        if (kind == QLatin1String("attribute")) {
            auto* attribute = new SellTaskAttribute;
            attribute->name = record.text("name");
            attribute->value = record.text("value");
            attribute->print = record.flag("print", true);
            task->items.append(attribute);
        } else if (kind == QLatin1String("position")) {
            auto* item = new SellTaskItem;
            item->name = record.text("name");
            // The price has a lower bound of 0; the other whole numbers of an item may be negative
            // within int.
            item->price = int(record.integer("price", 0));
            item->amount = int(record.integer("amount"));
            item->isBulk = record.flag("isBulk");
            item->quantity = record.real("quantity");
            item->markcode = record.text("markcode");
            item->measurementCode = int(record.integer("measurementCode"));
            item->vat = record.text("vat");
            item->menuPrice = int(record.integer("menuPrice"));
            item->totalDiscount = int(record.integer("totalDiscount"));
            item->recipeName = record.text("recipeName");
            item->reqId = record.text("reqId");
            item->reqTimestamp = record.text("reqTimestamp");
            item->clVersion = record.text("clVersion");
            item->clInst = record.text("clInst");
            item->paymentObject = int(record.integer("paymentObject"));
            item->horeca = record.flag("horeca");
            task->items.append(item);
        } else {
            // Also catches entries that are no objects: they read as an empty object, whose
            // "record" is an empty string and matches neither name.
            record.fail("record");
        }
        reader.failWith(record.error());
    }
    task->preItems = readTexts(reader.array("preItems"), "строка", reader);
    task->postItems = readTexts(reader.array("postItems"), "строка", reader);
    return task;
}

} // namespace

// The kinds listed here must have a case in formText() and in decode(). One missing from
// formText() would give an empty text, one missing from decode() would be refused when read back.
bool TaskCodec::isKept(const ITask& task)
{
    switch (task.type) {
    case OpenShift:
    case CloseShift:
    case XReport:
    case SyncDataTime:
    case CashIn:
    case CashOut:
    case Custom:
    case Sell:
        return true;
    default:
        return false;
    }
}

// Casts the task by its type field, so type must agree with the object's real class. Each case
// places its own keys around writeOperator() to keep them sorted.
QByteArray TaskCodec::formText(const ITask& task)
{
    if (!isKept(task))
        return {};
    JsonWriter json;
    json.beginObject();
    switch (task.type) {
    case OpenShift:
    case CloseShift:
    case XReport:
    case SyncDataTime:
        writeOperator(json, task);
        break;
    case CashIn:
        writeOperator(json, task);
        json.key("sum").value(static_cast<const CashInTask&>(task).sum);
        break;
    case CashOut:
        writeOperator(json, task);
        json.key("sum").value(static_cast<const CashOutTask&>(task).sum);
        break;
    case Custom: {
        const auto& custom = static_cast<const CustomTask&>(task);
        // "body" and "customName" sort before "kind", so they precede the operator, while the
        // "sum" of the cash tasks follows it.
        json.key("body").value(custom.body).key("customName").value(custom.customName);
        writeOperator(json, task);
        break;
    }
    case Sell:
        writeSell(json, static_cast<const BaseSellTask&>(task));
        break;
    default:
        return {};
    }
    json.endObject();
    return json.text();
}

// An empty text parses to a null document, whose object() is empty; that is how a task that is not
// kept becomes an empty object.
QJsonObject TaskCodec::encode(const ITask& task)
{
    return QJsonDocument::fromJson(formText(task)).object();
}

// Returns the task or null, never a partly read one. *error is written on failure alone, so a
// caller that reuses the string must clear it itself. A cash-in form with "sum" -5 ends as
// "Неверное задание: поле «sum»".
QSharedPointer<ITask> TaskCodec::decode(const QJsonObject& form, QString* error)
{
    Reader reader(form);
    const qint64 kind = reader.integer("kind", 0, Custom);
    const QString name = reader.text("operatorName");
    const QString vatin = reader.text("operatorVatin");
    // integer() reads a missing kind as 0 without complaint, and 0 is within the range, so the
    // absence has to be caught separately. The switch below still runs, but what it builds is
    // discarded.
    if (!form.contains(QStringLiteral("kind")))
        reader.fail("kind");
    QSharedPointer<ITask> task;
    switch (kind) {
    case OpenShift:
        task = QSharedPointer<OpenShiftTask>::create(name, vatin);
        break;
    case CloseShift:
        task = QSharedPointer<CloseShiftTask>::create(name, vatin);
        break;
    case XReport:
        task = QSharedPointer<XReportTask>::create(name, vatin);
        break;
    case SyncDataTime:
        task = QSharedPointer<SyncDataTimeTask>::create();
        break;
    case CashIn:
        task = QSharedPointer<CashInTask>::create(int(reader.integer("sum", 0)), name, vatin);
        break;
    case CashOut:
        task = QSharedPointer<CashOutTask>::create(int(reader.integer("sum", 0)), name, vatin);
        break;
    case Custom:
        // The custom name may be missing and then reads as empty; the body must be present and an
        // object.
        task = QSharedPointer<CustomTask>::create(reader.text("customName"), reader.object("body"));
        break;
    case Sell: {
        task = decodeSell(reader);
        // decodeSell() does not read the operator, so the values read above are set here.
        task->operatorName = name;
        task->operatorVatin = vatin;
        break;
    }
    default:
        // Reached by a number that lies within the range but belongs to a kind that is not kept.
        reader.fail("kind");
        break;
    }
    // The single gate for errors collected anywhere in the form, including nested items, payments
    // and text lines.
    if (!reader.error().isEmpty()) {
        if (error)
            *error = QStringLiteral("Неверное задание: %1").arg(reader.error());
        return {};
    }
    return task;
}

} // namespace Kkt
