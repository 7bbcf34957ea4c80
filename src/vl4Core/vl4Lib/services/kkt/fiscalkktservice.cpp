#include "services/kkt/fiscalkktservice.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "entities/receiptfiscal.h"
#include "exceptions/textexception.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/printkktreceipt.h"
#include "services/kkt/selltask.h"
#include "services/kkt/service.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QPointer>
#include <QSqlQuery>
#include <QUuid>
#include <QtConcurrent>

#include <cmath>
#include <limits>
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

// The register's total in hundredths as the record holds it, to the nearest
// one; a total the record cannot hold (a broken or foreign answer: beyond
// what 32 bits count) is stored as none, 0, never as a cut number.
int storedTotal(double hundredths)
{
    const double rounded = std::round(hundredths);
    if (rounded >= double(std::numeric_limits<int>::min()) && rounded <= double(std::numeric_limits<int>::max()))
        return int(rounded);
    VL_LOG_WARNING("[KKT] op=storeFiscal status=error reason=total-out-of-range total=", hundredths);
    return 0;
}

} // namespace

FiscalKktService::FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                                   QObject* parent)
    : IFiscalKktService(parent), m_env(env), m_kkt(kkt), m_codeCheck(codeCheck), m_logic(logic)
{
    if (m_kkt)
        m_kkt->dispatcher()->setAnswerHandler(FiscalHandler,
                                              [env](Kkt::JournalWriter::Batch& batch, const QJsonObject& context,
                                                    const Kkt::IDevice::PromiseAnswer& answer) {
                                                  storeFiscal(batch, env, context, answer);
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

QString FiscalKktService::negativeMoney(const Kkt::PrintKktReceipt& receipt)
{
    for (const Kkt::SellRecord* record : receipt.items) {
        if (record->kind != Kkt::SellPosition)
            continue;
        const auto* item = static_cast<const Kkt::SellTaskItem*>(record);
        if (item->price < 0 || item->amount < 0 || item->quantity < 0)
            return KktTexts::tr(KktTexts::NegativePosition).arg(item->name);
    }
    for (const Kkt::SellPayment& payment : receipt.payments) {
        if (payment.sum < 0)
            return KktTexts::tr(KktTexts::NegativePayment);
    }
    if (receipt.change < 0)
        return KktTexts::tr(KktTexts::NegativePayment);
    return {};
}

QFuture<void> FiscalKktService::register_(const Sale& sale)
{
    AppEnv* env = m_env;
    // The register service (on the GUI thread) is reached from there once the
    // receipt is read, and only while it exists: the services stop at quit
    // while a receipt may still be read on the pool, and such a sale then
    // fails as stopped instead of going to a service that is gone.
    const QPointer<Kkt::Service> kkt(m_kkt);
    // The receipt is read on a pool thread; the sale then waits for the
    // register's answer without holding that thread (the answer's outcome is
    // stored by the journal writer's thread, never on the pool).
    return vl::unwrap(vl::then(QtConcurrent::run([env, sale]() {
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
            QSqlQuery query = AsyncSQLQuery::execHere(
                QStringLiteral("SELECT number FROM `order` WHERE uuid = ?"), {sale.receipt.order_uuid});
            if (query.next())
                receipt.orderNumber = query.value(0).toString();
            query.finish();
        }
        receipt.readHere();
        const QString refused = negativeMoney(receipt);
        if (!refused.isEmpty())
            throw TextException(KktTexts::tr(KktTexts::SaleRefused), refused);
        auto task = QSharedPointer<Kkt::SellTask>::create(receipt);
        task->clientPhone = sale.phone;
        task->clientEmail = sale.email;
        return task;
    }),
        vl::guiContext(),
        [kkt, sale](const QSharedPointer<Kkt::SellTask>& task) -> QFuture<void> {
            if (!kkt)
                return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::ServiceStopped), {}));
            const QJsonObject context{{QStringLiteral("handler"), FiscalHandler},
                {QStringLiteral("receipt_uuid"), sale.receipt.uuid}, {QStringLiteral("fiscal_type"), sale.fiscalType}};
            // The answer's fiscal data are stored before this finishes.
            return vl::then(kkt->exec(sale.receipt.legal_entity_uuid, task, context), [](const QJsonObject&) {});
        }));
}

void FiscalKktService::storeFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env, const QJsonObject& context,
                                   const Kkt::IDevice::PromiseAnswer& answer)
{
    if (answer.errorCode != 0)
        return;
    const KktFiscalResult fiscal = parserOf(context.value(QStringLiteral("family")).toInt())->parse(answer.answer.object());
    const QString receiptUuid = context.value(QStringLiteral("receipt_uuid")).toString();
    // A document the store already holds (the same receipt, number and sign)
    // is never stored a second time.
    QSqlQuery& held = batch.exec(QStringLiteral("SELECT 1 FROM receipt_fiscal WHERE receipt_uuid = ? AND kkt_doc_number = ? "
                                                "AND kkt_doc_sign = ? LIMIT 1"),
                                 {receiptUuid, fiscal.documentNumber, fiscal.documentSign});
    const bool known = held.next();
    held.finish();
    if (known)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ReceiptFiscal record;
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.receipt_uuid = receiptUuid;
    record.type = context.value(QStringLiteral("fiscal_type")).toString();
    record.kkt_doc_number = fiscal.documentNumber;
    record.kkt_doc_sign = fiscal.documentSign;
    record.kkt_receipt_number = fiscal.receiptNumber;
    record.kkt_total = storedTotal(fiscal.total);
    record.kkt_shift_number = fiscal.shiftNumber;
    record.created_at = now;
    record.updated_at = now;
    for (const char* field : {"receipt_uuid", "type", "kkt_doc_number", "kkt_doc_sign", "kkt_receipt_number",
                              "kkt_total", "kkt_shift_number"})
        record.markChanged(field);
    batch.insertWithOutbox(record);
    if (env) {
        const QPointer<AppEnv> guarded(env);
        batch.afterCommit([guarded] {
            if (guarded)
                QMetaObject::invokeMethod(
                    guarded.data(),
                    [guarded] {
                        if (guarded)
                            emit guarded->tablesChanged(TableSet{ReceiptFiscal::staticTableName});
                    },
                    Qt::QueuedConnection);
        });
    }
}
