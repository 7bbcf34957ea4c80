#include "services/kkt/taskbodycheck.h"

#include "devices/makers/mock/receiptcheck.h"
#include "devices/tables/kkt-task-bodies.h"
#include "tables/mitsu-command-kinds.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QXmlStreamReader>

namespace Kkt {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Kkt::Service", text);
}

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
    const QStringList required = QString::fromUtf8(rule->required).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : required) {
        const QString key = entry.section(QLatin1Char(':'), 0, 0);
        const QString kind = entry.section(QLatin1Char(':'), 1, 1);
        if (!hasKind(body.value(key), kind))
            return tr("Поле \"%1\" задания \"%2\" отсутствует или неверного типа").arg(key, type);
    }
    if (rule->receipt) {
        const QJsonDocument document(body);
        QString reason = Mock::ReceiptCheck::checkReceipt(document);
        if (reason.isEmpty())
            reason = Mock::ReceiptCheck::checkSums(document);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

bool isKnownMitsuCommand(const QStringView element, const QStringView attribute)
{
    for (const MitsuCommandKind& kind : mitsuCommandKinds) {
        if (element.compare(QString::fromUtf8(kind.element), Qt::CaseInsensitive) == 0
            && attribute.compare(QString::fromUtf8(kind.attribute), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString checkXmlCommand(const QJsonObject& body)
{
    const QJsonValue xml = body.value(QStringLiteral("xml"));
    if (!xml.isString() || xml.toString().trimmed().isEmpty())
        return tr("В задании нет команды (\"xml\")");
    QXmlStreamReader reader(xml.toString());
    int roots = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return tr("Команда ККТ не должна объявлять тип документа или сущности");
        case QXmlStreamReader::StartElement:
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
    if (reader.hasError() || roots != 1)
        return tr("Команда ККТ не является одним элементом XML");
    return {};
}

} // namespace

QString TaskBodyCheck::check(int family, const QJsonObject& body)
{
    if (QJsonDocument(body).toJson(QJsonDocument::Compact).size() > MaxBodyBytes)
        return tr("Задание слишком велико");
    switch (family) {
    case 0:
    case 2:
        return checkJsonTask(body);
    case 3:
        return checkXmlCommand(body);
    default:
        return tr("ККТ этого типа не выполняет задания в своём формате");
    }
}

} // namespace Kkt
