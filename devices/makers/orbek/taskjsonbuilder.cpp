#include "devices/makers/orbek/taskjsonbuilder.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/shared/money.h"
#include "devices/tables/kkt-task-bodies.h"

#include <QDateTime>
#include <QJsonArray>

namespace Orbek {

namespace {

QJsonObject receipt(const Kkt::BaseSellTask& sale, const QString& type)
{
    QJsonArray items;
    double total = 0;
    for (const Kkt::SellRecord* record : sale.items) {
        if (record->kind == Kkt::SellAttribute) {
            const auto* attribute = static_cast<const Kkt::SellTaskAttribute*>(record);
            items.append(QJsonObject{{QStringLiteral("type"), attribute->name},
                                     {QStringLiteral("value"), attribute->value},
                                     {QStringLiteral("print"), attribute->print}});
            continue;
        }
        const auto* item = static_cast<const Kkt::SellTaskItem*>(record);
        const double amount = KktPrintingShared::centsToMoney(item->amount);
        total += amount;
        items.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("position")},
                                 {QStringLiteral("name"), item->name},
                                 {QStringLiteral("price"), KktPrintingShared::centsToMoney(item->price)},
                                 {QStringLiteral("quantity"), item->quantity},
                                 {QStringLiteral("amount"), amount},
                                 {QStringLiteral("tax"), QJsonObject{{QStringLiteral("type"), item->vat}}}});
    }
    QJsonArray payments;
    for (const Kkt::SellPayment& payment : sale.payments)
        payments.append(QJsonObject{{QStringLiteral("type"), QString::number(payment.kind)},
                                    {QStringLiteral("sum"), KktPrintingShared::centsToMoney(payment.sum)}});
    return {{QStringLiteral("type"), type},
            {QStringLiteral("operator"),
             QJsonObject{{QStringLiteral("name"), sale.operatorName}, {QStringLiteral("vatin"), sale.operatorVatin}}},
            {QStringLiteral("taxationType"), sale.taxation},
            {QStringLiteral("electronically"), !sale.print},
            {QStringLiteral("items"), items},
            {QStringLiteral("payments"), payments},
            {QStringLiteral("total"), KktPrintingShared::roundMoney(total)}};
}

} // namespace

QString TaskJsonBuilder::typeOf(int taskType, int operation)
{
    for (const Kkt::TaskBodyRule& rule : Kkt::taskBodyRules) {
        if (rule.task == taskType && rule.operation == operation)
            return QString::fromUtf8(rule.type);
    }
    return {};
}

QJsonObject TaskJsonBuilder::build(const QSharedPointer<Kkt::ITask>& task, int) const
{
    if (!task)
        return {};
    if (task->type == Kkt::Custom)
        return static_cast<const Kkt::CustomTask&>(*task).body;
    if (task->type == Kkt::Sell) {
        const auto& sale = static_cast<const Kkt::BaseSellTask&>(*task);
        const QString type = typeOf(Kkt::Sell, sale.operation());
        return type.isEmpty() ? QJsonObject() : receipt(sale, type);
    }
    const QString type = typeOf(task->type);
    if (type.isEmpty())
        return {};
    QJsonObject json{{QStringLiteral("type"), type}};
    const QJsonObject signer{{QStringLiteral("name"), task->operatorName}, {QStringLiteral("vatin"), task->operatorVatin}};
    switch (task->type) {
    case Kkt::OpenShift:
    case Kkt::CloseShift:
    case Kkt::XReport:
        json.insert(QStringLiteral("operator"), signer);
        break;
    case Kkt::CashIn:
    case Kkt::CashOut:
        json.insert(QStringLiteral("operator"), signer);
        json.insert(QStringLiteral("cashSum"),
                    KktPrintingShared::centsToMoney(task->type == Kkt::CashIn
                                                        ? static_cast<const Kkt::CashInTask&>(*task).sum
                                                        : static_cast<const Kkt::CashOutTask&>(*task).sum));
        break;
    case Kkt::SyncDataTime:
        json.insert(QStringLiteral("dateTime"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));
        break;
    default:
        break;
    }
    return json;
}

} // namespace Orbek
