/*
 * Decides whether a ready-made task body may go to a register, and turns a journal record of text
 * commands back into a body of that form. The check goes from cheap to costly: size, then family,
 * then the rules of the family's vocabulary, either a table of JSON task types or a table of XML
 * command kinds. Each checker returns the reason for a refusal and stops at the first one; an
 * empty text means acceptance. Rebuilding a journal record does not check it, so its result still
 * has to go through the check.
 */
#include "services/kkt/taskbodycheck.h"

#include "devices/makers/mock/receiptcheck.h"
#include "devices/tables/kkt-task-bodies.h"
#include "devices/tables/mock-receipt-refusals.h"
#include "services/kkt/answerparsers.h"
#include "tables/mitsu-command-kinds.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Kkt {

namespace {

// The translation context is that of the service, not of this class, so these texts are looked up
// among the service's translations; another context would not find them there.
QString tr(const char* text)
{
    return QCoreApplication::translate("Kkt::Service", text);
}

// An undefined value has none of these kinds, so a missing key fails the same test as a key of the
// wrong kind. A kind name not listed here also gives false, which makes a rule using it refuse
// every body.
bool hasKind(const QJsonValue& value, const QString& kind)
{
    if (kind == QLatin1String("object"))
        return value.isObject();
    if (kind == QLatin1String("array"))
        return value.isArray();
    if (kind == QLatin1String("string"))
        return value.isString();
    if (kind == QLatin1String("number"))
        return value.isDouble();
    if (kind == QLatin1String("bool"))
        return value.isBool();
    return false;
}

QString refusal(Mock::ReceiptRefusalId id)
{
    // The id serves as the index into the table, so the enumeration and the table must keep the
    // same order. These messages are translated in the context "QObject", unlike those of tr()
    // above.
    return QCoreApplication::translate("QObject", Mock::receiptRefusals[int(id)].message);
}

// A sum of the first maker's form (currency units) in hundredths, to the nearest.
qint64 hundredths(const QJsonValue& value)
{
    // Rounding matters because many decimal sums have no exact binary form: 0.29 * 100.0 is
    // slightly below 29, and cutting it off would give 28. A value that is not a number counts as
    // 0.
    return std::llround(value.toDouble() * 100.0);
}

// The sums of a receipt as a register takes them, to the kopeck: a
// position's sum is at most its price times its quantity (a discount lowers
// it), or above it by less than a kopeck a unit (a line's discount spread
// over its units, the unit price rounded down); the receipt's total is the
// sum of its positions, and more paid than the total is change from cash.
QString checkSums(const QJsonObject& receipt)
{
    qint64 itemsSum = 0;
    for (const QJsonValue& value : receipt.value(QStringLiteral("items")).toArray()) {
        if (!value.isObject())
            return refusal(Mock::ReceiptRefusalId::itemNotObject);
        const QJsonObject item = value.toObject();
        // A position lacking one of the three keys is not refused here; it is left out of the sum,
        // so the total has to match the remaining positions.
        if (!item.contains(QStringLiteral("amount")) || !item.contains(QStringLiteral("quantity"))
            || !item.contains(QStringLiteral("price")))
            continue;
        const qint64 amount = hundredths(item.value(QStringLiteral("amount")));
        const qint64 price = hundredths(item.value(QStringLiteral("price")));
        const double quantity = item.value(QStringLiteral("quantity")).toDouble();
        // The first sum that is too high, in hundredths. For a price of 33.33 and a quantity of 3
        // it is 9999 + 3 = 10002, so 100.00 passes and 100.02 is refused. Below a quantity of 1
        // the allowance stays one whole hundredth: 99.99 times 0.5 gives 4999.5 + 1 = 5000.5, so
        // 50.00 passes and 50.01 does not.
        const double most = double(price) * quantity + std::max(1.0, quantity);
        // The small tolerance keeps the limit exclusive when the floating-point product lands a
        // trifle above its exact value. Quantities of zero, below zero or not numeric are refused
        // too.
        if (amount < 0 || price < 0 || !(quantity > 0) || double(amount) >= most - 1e-6)
            return refusal(Mock::ReceiptRefusalId::itemSumWrong);
        itemsSum += amount;
    }
    // Compared as whole hundredths, so that adding many positions gathers no floating-point error.
    if (hundredths(receipt.value(QStringLiteral("total"))) != itemsSum)
        return refusal(Mock::ReceiptRefusalId::totalMismatch);
    qint64 paid = 0;
    qint64 cash = 0;
    for (const QJsonValue& value : receipt.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        if (!payment.contains(QStringLiteral("sum")) || !payment.contains(QStringLiteral("type")))
            return refusal(Mock::ReceiptRefusalId::paymentIncomplete);
        const qint64 sum = hundredths(payment.value(QStringLiteral("sum")));
        paid += sum;
        if (payment.value(QStringLiteral("type")).toString() == QLatin1String("0"))
            cash += sum;
    }
    // Change can only come out of cash, and some of the cash must remain. With a total of 100.00,
    // 50.00 in cash and 60.00 by another type leave 10.00 of change and pass; 10.00 in cash and
    // 100.00 by another type are refused, since all the cash would go back. Paying less than the
    // total is not refused at this point.
    if (paid > itemsSum && cash <= paid - itemsSum)
        return refusal(Mock::ReceiptRefusalId::changeImpossible);
    return {};
}

QString checkJsonTask(const QJsonObject& body)
{
    const QJsonValue typeValue = body.value(QStringLiteral("type"));
    if (!typeValue.isString())
        return tr("В задании нет типа (\"type\")");
    const QString type = typeValue.toString();
    const TaskBodyRule* rule = nullptr;
    for (const TaskBodyRule& candidate : taskBodyRules) {
        if (type == QString::fromUtf8(candidate.type)) {
            rule = &candidate;
            break;
        }
    }
    if (!rule)
        return tr("Неизвестный тип задания \"%1\"").arg(type);
    // The rule is a comma-separated list of key:kind pairs, in the form "a:string,b:array". An
    // empty list asks for nothing beyond the type.
    const QStringList required = QString::fromUtf8(rule->required).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : required) {
        const QString key = entry.section(QLatin1Char(':'), 0, 0);
        const QString kind = entry.section(QLatin1Char(':'), 1, 1);
        if (!hasKind(body.value(key), kind))
            return tr("Поле \"%1\" задания \"%2\" отсутствует или неверного типа").arg(key, type);
    }
    // The sums are checked second, on a receipt the general check has accepted, because
    // checkSums() skips incomplete positions and reads missing numbers as 0 instead of reporting
    // them.
    if (rule->receipt) {
        QString reason = Mock::ReceiptCheck::checkReceipt(QJsonDocument(body));
        if (reason.isEmpty())
            reason = checkSums(body);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

// A command is identified by its element name together with its first attribute's name, both
// regardless of case. A command without attributes matches only a table entry whose attribute is
// empty.
bool isKnownMitsuCommand(const QStringView element, const QStringView attribute)
{
    for (const MitsuCommandKind& kind : mitsuCommandKinds) {
        if (element.compare(QString::fromUtf8(kind.element), Qt::CaseInsensitive) == 0
            && attribute.compare(QString::fromUtf8(kind.attribute), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString checkXmlCommand(const QJsonValue& xml)
{
    if (!xml.isString() || xml.toString().trimmed().isEmpty())
        return tr("В задании нет команды (\"xml\")");
    QXmlStreamReader reader(xml.toString());
    int roots = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Refusing the declaration keeps a command from defining entities of its own. Built-in
        // escapes such as &amp; arrive as ordinary characters and are not affected.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return tr("Команда ККТ не должна объявлять тип документа или сущности");
        case QXmlStreamReader::StartElement:
            // Only the outermost element is looked up in the table; nested ones need only be well
            // formed. As the first attribute decides the kind, the order of the attributes
            // matters.
            if (depth++ == 0) {
                ++roots;
                const QXmlStreamAttributes attributes = reader.attributes();
                const QStringView first = attributes.isEmpty() ? QStringView() : attributes.first().name();
                if (!isKnownMitsuCommand(reader.name(), first))
                    return tr("Неизвестная команда ККТ \"%1\"").arg(reader.name().toString());
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so truncated text or a second root element is noticed
    // only here.
    if (reader.hasError() || roots != 1)
        return tr("Команда ККТ не является одним элементом XML");
    return {};
}

// A command task: one command, or a sequence of them.
QString checkXmlTask(const QJsonObject& body)
{
    const QJsonValue batch = body.value(QStringLiteral("batch"));
    // The presence of "batch" selects the sequence form, even when it is null, which the next test
    // then refuses.
    if (batch.isUndefined())
        return checkXmlCommand(body.value(QStringLiteral("xml")));
    if (!batch.isArray() || batch.toArray().isEmpty())
        return tr("В задании нет команды (\"xml\")");
    for (const QJsonValue& command : batch.toArray()) {
        // An entry that is not an object becomes an empty one, so it is refused for having no
        // command. One bad command refuses the whole sequence.
        const QString refused = checkXmlCommand(command.toObject().value(QStringLiteral("xml")));
        if (!refused.isEmpty())
            return refused;
    }
    return {};
}

// The commands of a text of commands one after another, each as it stands;
// none when the text is not such a sequence.
std::optional<QStringList> commandsOf(const QString& text)
{
    // The wrapper makes several sibling commands one well-formed document. The wrapper is then
    // depth 1 and each command starts at depth 2.
    const QString wrapped = QStringLiteral("<batch>") + text + QStringLiteral("</batch>");
    QXmlStreamReader reader(wrapped);
    QStringList commands;
    int depth = 0;
    qint64 from = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 1)
                from = reader.characterOffset();
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 1) {
                // Cuts the command out of the source text instead of writing it anew, so its
                // quotes and spacing stay. For "<A/><B/>" the wrapper's tag ends at 7; the first
                // command is cut from 7 to 11 and the second from 11 to 15.
                commands << wrapped.mid(from, reader.characterOffset() - from).trimmed();
                from = reader.characterOffset();
            }
            break;
        case QXmlStreamReader::Characters:
            // Loose text between commands means this is no sequence of commands; line breaks
            // between them are fine, and text inside a command is not looked at.
            if (depth == 1 && !reader.isWhitespace())
                return std::nullopt;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    if (reader.hasError() || commands.isEmpty())
        return std::nullopt;
    return commands;
}

} // namespace

QJsonObject TaskBodyCheck::fromJournal(int family, const QJsonObject& recorded)
{
    const QJsonValue xml = recorded.value(QStringLiteral("xml"));
    const std::optional<FamilyEntry> entry = familyEntryOf(family);
    if (!entry || entry->taskBodies != TaskBodies::XmlCommands || !xml.isString()
        || recorded.contains(QStringLiteral("batch")))
        return recorded;
    // The journal doubles every quote of the commands; a text written
    // otherwise (by hand, by another terminal) is read as it stands.
    std::optional<QStringList> commands = commandsOf(xml.toString());
    // The untouched text must be tried first: an empty attribute value, A='', is valid as it
    // stands, and halving its quotes would break it. A doubled record such as A=''1'' is not well
    // formed, so it falls through to this second try.
    if (!commands)
        commands = commandsOf(QString(xml.toString()).replace(QLatin1String("''"), QLatin1String("'")));
    // Text that cannot be split either way is returned unchanged and left for check() to judge.
    if (!commands)
        return recorded;
    if (commands->size() == 1)
        return QJsonObject{{QStringLiteral("xml"), commands->first()}};
    QJsonArray batch;
    for (const QString& command : std::as_const(*commands))
        batch.append(QJsonObject{{QStringLiteral("xml"), command}});
    return QJsonObject{{QStringLiteral("batch"), batch}};
}

QString TaskBodyCheck::check(int family, const QJsonObject& body)
{
    // Measured in UTF-8 bytes, so a Cyrillic letter counts as two. Coming first, the limit holds
    // for every family and bounds the text the XML reader has to go through; a body of exactly the
    // maximum size passes.
    if (QJsonDocument(body).toJson(QJsonDocument::Compact).size() > MaxBodyBytes)
        return tr("Задание слишком велико");
    const std::optional<FamilyEntry> entry = familyEntryOf(family);
    if (!entry)
        return unknownFamilyText(family);
    switch (entry->taskBodies) {
    case TaskBodies::JsonTasks:
        return checkJsonTask(body);
    case TaskBodies::XmlCommands:
        return checkXmlTask(body);
    case TaskBodies::None:
        break;
    }
    return tr("ККТ этого типа не выполняет задания в своём формате");
}

} // namespace Kkt
