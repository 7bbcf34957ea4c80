#include "services/kkt/fiscalkktservice.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"
#include "entities/receiptfiscal.h"
#include "flows/flowtransaction.h"
#include "services/kkt/printkktreceipt.h"
#include "services/kkt/selltask.h"
#include "services/kkt/service.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>
#include <QtConcurrent>

#include <memory>

namespace {

const QString FiscalHandler = QStringLiteral("receipt_fiscal");

std::unique_ptr<IKktAnswereParser> parserOf(int family)
{
    switch (family) {
    case 0:
        return std::make_unique<OrbekAnswereParser>();
    case 1:
        return std::make_unique<KassatkaAnswereParser>();
    case 2:
        return std::make_unique<RRElectroAnswereParser>();
    default:
        return std::make_unique<Mitsu::AnswerParser>();
    }
}

} // namespace

FiscalKktService::FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                                   QObject* parent)
    : IFiscalKktService(parent), m_env(env), m_kkt(kkt), m_codeCheck(codeCheck), m_logic(logic)
{
    if (m_kkt)
        m_kkt->dispatcher()->setAnswerHandler(
            FiscalHandler, [this](const QJsonObject& context, const Kkt::IDevice::PromiseAnswer& answer) {
                return storeFiscal(context, answer);
            });
}

void FiscalKktService::run() {}

void FiscalKktService::stop() {}

QFuture<void> FiscalKktService::standardSell(const Receipt& receipt, const QJsonObject& args)
{
    Sale sale;
    sale.receipt = receipt;
    sale.type = Receipt::TYPE_FULL;
    sale.fiscalType = receipt.waiting_correction ? ReceiptFiscal::TYPE_SELL_CORRECTION : ReceiptFiscal::TYPE_SELL;
    sale.print = args.value(QStringLiteral("type")).toBool(false);
    sale.change = args.value(QStringLiteral("change")).toInt(0);
    sale.phone = args.value(QStringLiteral("phone")).toString();
    sale.email = args.value(QStringLiteral("email")).toString();
    return register_(sale);
}

QFuture<void> FiscalKktService::standardSellReturn(const Receipt& receipt, const Receipt& baseReceipt,
                                                   const QJsonObject& args)
{
    Sale sale;
    sale.receipt = receipt;
    sale.baseReceiptUuid = baseReceipt.uuid;
    sale.type = Receipt::TYPE_RETURN;
    sale.fiscalType = args.value(QStringLiteral("isCorrection")).toBool(false) ? ReceiptFiscal::TYPE_SELL_RETURN_CORRECTION
                                                                              : ReceiptFiscal::TYPE_SELL_RETURN;
    sale.print = true;
    sale.phone = args.value(QStringLiteral("phone")).toString();
    sale.email = args.value(QStringLiteral("email")).toString();
    return register_(sale);
}

QFuture<void> FiscalKktService::register_(const Sale& sale)
{
    AppEnv* env = m_env;
    Kkt::Service* kkt = m_kkt;
    return QtConcurrent::run([env, kkt, sale]() {
        const User user = env->currentUser.value();
        Kkt::PrintKktReceipt receipt;
        receipt.receiptUuid = sale.receipt.uuid;
        receipt.type = sale.type;
        receipt.taxation = sale.receipt.taxation;
        receipt.correction = sale.receipt.waiting_correction;
        receipt.operatorName = QStringLiteral("%1 %2 %3").arg(user.lastname, user.firstname, user.patronymic).trimmed();
        receipt.operatorVatin = user.inn;
        receipt.printAttribute = sale.print;
        receipt.change = sale.change;
        receipt.baseReceiptUuid = sale.baseReceiptUuid;
        if (sale.type == Receipt::TYPE_RETURN && env->pointConfig.value().is_print_order_number_on_fiscal) {
            // The number of the order the return belongs to, whatever order
            // the terminal shows now.
            QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT number FROM `order` WHERE uuid = ?"),
                                                      {sale.receipt.order_uuid});
            if (query.next())
                receipt.orderNumber = query.value(0).toString();
            query.finish();
        }
        receipt.readHere();
        auto task = QSharedPointer<Kkt::SellTask>::create(receipt);
        task->clientPhone = sale.phone;
        task->clientEmail = sale.email;
        const QJsonObject context{{QStringLiteral("handler"), FiscalHandler},
                                  {QStringLiteral("receipt_uuid"), sale.receipt.uuid},
                                  {QStringLiteral("fiscal_type"), sale.fiscalType}};
        // The answer's fiscal data are stored by the handler before this returns.
        kkt->exec(sale.receipt.legal_entity_uuid, task, context).waitForFinished();
    });
}

QFuture<void> FiscalKktService::storeFiscal(const QJsonObject& context, const Kkt::IDevice::PromiseAnswer& answer)
{
    if (answer.errorCode != 0)
        return QtFuture::makeReadyFuture();
    AppEnv* env = m_env;
    return QtConcurrent::run([env, context, answer]() {
        const KktFiscalResult fiscal = parserOf(context.value(QStringLiteral("family")).toInt())->parse(answer.answer.object());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ReceiptFiscal record;
        record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.receipt_uuid = context.value(QStringLiteral("receipt_uuid")).toString();
        record.type = context.value(QStringLiteral("fiscal_type")).toString();
        record.kkt_doc_number = fiscal.documentNumber;
        record.kkt_doc_sign = fiscal.documentSign;
        record.kkt_receipt_number = fiscal.receiptNumber;
        record.kkt_total = int(fiscal.total);
        record.kkt_shift_number = fiscal.shiftNumber;
        record.created_at = now;
        record.updated_at = now;
        for (const char* field : {"receipt_uuid", "type", "kkt_doc_number", "kkt_doc_sign", "kkt_receipt_number",
                                  "kkt_total", "kkt_shift_number"})
            record.markChanged(field);
        FlowTransaction transaction(env);
        transaction.save(record);
        transaction.signalTables({ReceiptFiscal::staticTableName});
        transaction.commit();
    });
}
