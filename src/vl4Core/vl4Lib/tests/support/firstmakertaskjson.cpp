#include "firstmakertaskjson.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/shared/money.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QString typeOf(const Kkt::BaseSellTask& task)
{
    switch (task.operation()) {
    case Kkt::BaseSellTask::SaleCorrection:
        return QStringLiteral("sellCorrection");
    case Kkt::BaseSellTask::SaleReturn:
        return QStringLiteral("sellReturn");
    case Kkt::BaseSellTask::SaleReturnCorrection:
        return QStringLiteral("sellReturnCorrection");
    case Kkt::BaseSellTask::Purchase:
        return QStringLiteral("buy");
    case Kkt::BaseSellTask::PurchaseCorrection:
        return QStringLiteral("buyCorrection");
    case Kkt::BaseSellTask::PurchaseReturn:
        return QStringLiteral("buyReturn");
    case Kkt::BaseSellTask::PurchaseReturnCorrection:
        return QStringLiteral("buyReturnCorrection");
    default:
        return QStringLiteral("sell");
    }
}

} // namespace

QJsonObject FirstMakerTaskJson::build(const QSharedPointer<Kkt::ITask>& task, int) const
{
    if (!task)
        return {};
    const QJsonObject signer{{QStringLiteral("name"), task->operatorName}, {QStringLiteral("vatin"), task->operatorVatin}};
    switch (task->type) {
    case Kkt::OpenShift:
        return {{QStringLiteral("type"), QStringLiteral("openShift")}, {QStringLiteral("operator"), signer}};
    case Kkt::CloseShift:
        return {{QStringLiteral("type"), QStringLiteral("closeShift")}, {QStringLiteral("operator"), signer}};
    case Kkt::XReport:
        return {{QStringLiteral("type"), QStringLiteral("reportX")}, {QStringLiteral("operator"), signer}};
    case Kkt::CashIn:
    case Kkt::CashOut: {
        const int sum = task->type == Kkt::CashIn ? static_cast<const Kkt::CashInTask&>(*task).sum
                                                  : static_cast<const Kkt::CashOutTask&>(*task).sum;
        return {{QStringLiteral("type"), task->type == Kkt::CashIn ? QStringLiteral("cashIn") : QStringLiteral("cashOut")},
                {QStringLiteral("operator"), signer},
                {QStringLiteral("cashSum"), KktPrintingShared::centsToMoney(sum)}};
    }
    case Kkt::SyncDataTime:
        return {{QStringLiteral("type"), QStringLiteral("setDateTime")},
                {QStringLiteral("dateTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))}};
    case Kkt::OpenCashDraw:
        return {{QStringLiteral("type"), QStringLiteral("openCashDrawer")}};
    case Kkt::Custom:
        return static_cast<const Kkt::CustomTask&>(*task).body;
    case Kkt::Sell:
        break;
    default:
        return {};
    }
    const auto& sale = static_cast<const Kkt::BaseSellTask&>(*task);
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
    return {{QStringLiteral("type"), typeOf(sale)},
            {QStringLiteral("operator"),
             QJsonObject{{QStringLiteral("name"), sale.operatorName}, {QStringLiteral("vatin"), sale.operatorVatin}}},
            {QStringLiteral("taxationType"), sale.taxation},
            {QStringLiteral("electronically"), !sale.print},
            {QStringLiteral("items"), items},
            {QStringLiteral("payments"), payments},
            {QStringLiteral("total"), KktPrintingShared::roundMoney(total)}};
}

std::shared_ptr<FirstMakerTaskJson> FirstMakerTaskJson::install()
{
    auto converter = std::make_shared<FirstMakerTaskJson>();
    Mock::KktDevice::setDefaultConverter(converter);
    return converter;
}
