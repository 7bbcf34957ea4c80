#include "services/kkt/fiscalkktservice.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/lastdocument.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "entities/receiptfiscal.h"
#include "exceptions/textexception.h"
#include "services/kkt/answerparsers.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/taskdispatcher.h"
#include "services/kkt/printkktreceipt.h"
#include "services/kkt/selltask.h"
#include "services/kkt/service.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QPointer>
#include <QSqlQuery>
#include <QUuid>
#include <QtConcurrent>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using RegisterDocument = Kkt::LastDocument;

const QString FiscalHandler = QStringLiteral("receipt_fiscal");
const QString LastDocumentKey = QStringLiteral("last_document");
const QString ShiftOpenedKey = QStringLiteral("shiftAutoOpened");
// The fields of a fiscal record its outbox row carries.
constexpr const char* RecordFields[] = {"receipt_uuid", "type", "kkt_doc_number", "kkt_doc_sign",
                                        "kkt_receipt_number", "kkt_total", "kkt_shift_number"};

// The register's total in hundredths as the record holds it, to the nearest
// one; a total beyond any register's (a broken answer) is stored as none, 0,
// never as a cut number, and is found wrong.
qint64 storedTotal(double hundredths, QStringList* findings)
{
    const double rounded = std::round(hundredths);
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e15)
        return qint64(rounded);
    *findings << KktTexts::tr(KktTexts::TotalUnreadable);
    return 0;
}

// A number the register gives as a text of digits: whether it has that form.
bool isDigits(const QString& text, int minimum, int maximum)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return text.size() >= minimum && text.size() <= maximum && digits.match(text).hasMatch();
}

// The register's and the fiscal storage's numbers where the answer gives
// them (the JSON-task families' "fiscalParams", a document the register
// reported): 16 digits each.
void checkRegisterNumbers(const QJsonObject& answer, const RegisterDocument& last, QStringList* findings)
{
    const QJsonObject params = answer.value(QStringLiteral("fiscalParams")).toObject();
    const auto check = [findings](const QString& given, const char* text) {
        if (!given.isEmpty() && !isDigits(given, 16, 16))
            *findings << KktTexts::tr(text).arg(given);
    };
    check(params.value(QStringLiteral("registrationNumber")).toString(), KktTexts::RegisterNumberWrong);
    check(params.value(QStringLiteral("fnNumber")).toString(), KktTexts::FnNumberWrong);
    check(last.registerNumber, KktTexts::RegisterNumberWrong);
    check(last.fnNumber, KktTexts::FnNumberWrong);
}

// The fiscal data of a document the register reported (LastDocumentTask),
// for a receipt whose answer never came or lacked them.
KktFiscalResult fiscalOf(const RegisterDocument& last)
{
    KktFiscalResult fiscal;
    fiscal.documentDateTime = last.dateTime;
    fiscal.documentNumber = last.knowsNumber() && last.documentNumber <= std::numeric_limits<int>::max()
                                ? int(last.documentNumber)
                                : 0;
    fiscal.documentSign = last.fiscalSign;
    fiscal.receiptNumber = last.receiptNumber >= 0 && last.receiptNumber <= std::numeric_limits<int>::max()
                               ? int(last.receiptNumber)
                               : 0;
    fiscal.total = last.total >= 0 ? double(last.total) : 0;
    fiscal.shiftNumber = last.shiftNumber >= 0 && last.shiftNumber <= std::numeric_limits<int>::max()
                             ? int(last.shiftNumber)
                             : 0;
    return fiscal;
}

} // namespace

FiscalKktService::FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                                   QObject* parent)
    : IFiscalKktService(parent), m_env(env), m_kkt(kkt), m_codeCheck(codeCheck), m_logic(logic)
{
    if (!m_kkt)
        return;
    Kkt::TaskDispatcher* dispatcher = m_kkt->dispatcher();
    dispatcher->setAnswerHandler(FiscalHandler, [env](Kkt::JournalWriter::Batch& batch, const Kkt::TaskContext& context,
                                                      const Kkt::IDevice::PromiseAnswer& answer) {
        return storeFiscal(batch, env, context, answer);
    });
    dispatcher->setConfirmHandler(FiscalHandler, [env](Kkt::JournalWriter::Batch& batch, const Kkt::TaskContext& context,
                                                       int userId) { storeConfirmed(batch, env, context, userId); });
    dispatcher->setHeldHandler(FiscalHandler, [env](Kkt::JournalWriter::Batch& batch, const Kkt::TaskContext&,
                                                    const QStringList& held, bool made) {
        settleHeld(batch, env, held, made);
    });
    // The document a register's answer names; a receipt's answer without its
    // fiscal sign has the register asked for its last document before
    // anything else goes to it.
    dispatcher->setAnswerReader([](const Kkt::TaskContext& context, int family, const Kkt::IDevice::PromiseAnswer& answer) {
        // A receipt answered without its sign (or without any fiscal data)
        // reads it back.
        const bool receipt = context.isSale();
        const Kkt::DocumentMarks marks = Kkt::documentMarksOf(family, answer.answer.object());
        return Kkt::TaskDispatcher::AnswerFacts{marks.number, receipt && !marks.hasSign};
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
    struct Read
    {
        QSharedPointer<Kkt::SellTask> task;
        QString number; // the receipt's order number
        // What the store tells of the receipt's sales (its fiscal record, its tasks in the queue).
        Kkt::TaskDispatcher::ReceiptState state = Kkt::TaskDispatcher::ReceiptState::Free;
    };
    // The receipt is read on a pool thread; the sale then waits for the
    // register's answer without holding that thread (the answer's outcome is
    // stored by the journal writer's thread, never on the pool).
    return vl::unwrap(vl::then(QtConcurrent::run([env, sale]() {
        Read read;
        {
            // The receipt is named by its order's number.
            QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT number FROM `order` WHERE uuid = ?"),
                                                      {sale.receipt.order_uuid});
            if (query.next())
                read.number = query.value(0).toString();
            query.finish();
            read.state = Kkt::TaskDispatcher::storedReceiptState(sale.receipt.uuid);
        }
        if (read.state != Kkt::TaskDispatcher::ReceiptState::Free)
            return read;
        const User user = env->currentUser.value();
        Kkt::PrintKktReceipt receipt;
        receipt.receiptUuid = sale.receipt.uuid;
        receipt.type = sale.type;
        receipt.taxation = sale.receipt.taxation;
        receipt.correction = sale.receipt.waiting_correction;
        receipt.operatorName = user.fiscalName();
        receipt.operatorVatin = user.inn;
        receipt.printAttribute = sale.print;
        receipt.change = sale.change;
        receipt.baseReceiptUuid = sale.baseReceiptUuid;
        // The number of the order the return belongs to, whatever order the
        // terminal shows now.
        if (sale.type == Receipt::TYPE_RETURN && env->pointConfig.value().is_print_order_number_on_fiscal)
            receipt.orderNumber = read.number;
        receipt.readHere();
        const QString refused = negativeMoney(receipt);
        if (!refused.isEmpty())
            throw TextException(KktTexts::tr(KktTexts::SaleRefused), refused);
        read.task = QSharedPointer<Kkt::SellTask>::create(receipt);
        read.task->clientPhone = sale.phone;
        read.task->clientEmail = sale.email;
        return read;
    }),
        vl::guiContext(),
        [kkt, sale](const Read& read) -> QFuture<void> {
            if (!kkt)
                return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::ServiceStopped), {}));
            const QString named = read.number.isEmpty() ? KktTexts::tr(KktTexts::ReceiptUnnamed).arg(sale.receipt.uuid)
                                                        : KktTexts::tr(KktTexts::ReceiptNamed).arg(read.number);
            // Registered already, or sold with its outcome not yet stored or
            // not known (also by a task of this run whose row is not in the
            // store yet): a second sale could make a second document.
            const QString refused = Kkt::TaskDispatcher::sellRefusal(
                kkt->dispatcher()->receiptState(sale.receipt.uuid, read.state), named);
            if (!refused.isEmpty())
                return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::SaleRefused), refused));
            Kkt::TaskContext context;
            context.handlers = {FiscalHandler};
            context.receiptUuid = sale.receipt.uuid;
            context.fiscalType = sale.fiscalType;
            context.total = read.task->positionsTotal();
            context.receiptNumber = read.number;
            // The answer's fiscal data are stored before this finishes.
            return vl::then(kkt->exec(sale.receipt.legal_entity_uuid, read.task, context), [](const QJsonObject&) {});
        }));
}

Kkt::TaskDispatcher::Findings FiscalKktService::storeFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env,
                                                            const Kkt::TaskContext& context,
                                                            const Kkt::IDevice::PromiseAnswer& answer)
{
    if (answer.errorCode != 0)
        return {};
    const QJsonObject given = answer.answer.object();
    QStringList findings;
    // The register's own answer, or the document it reported in place of an
    // answer that never came, or both: the answer, and the register's last
    // document for what the answer lacked.
    const bool reported = given.contains(LastDocumentKey);
    const RegisterDocument last = RegisterDocument::fromJson(given.value(LastDocumentKey).toObject());
    const bool onlyReported = reported && given.size() == 1;
    // An answer of a family no driver here knows is read as none: the record
    // keeps the receipt from a second sale, and what it lacks is found.
    KktFiscalResult fiscal;
    if (onlyReported) {
        fiscal = fiscalOf(last);
    } else {
        const int family = qMax(0, context.family); // no "family" key: the first family, as before
        if (const std::unique_ptr<IKktAnswereParser> parser = Kkt::answerParserOf(family))
            fiscal = parser->parse(given);
        else
            findings << Kkt::unknownFamilyText(family);
    }
    const qint64 before = context.docBefore;
    // The register's last document fills in what the answer lacked when it
    // is the answer's document: the same number, or, without one, the one
    // after the counter the receipt was sent at.
    if (reported && !onlyReported && last.knowsNumber()
        && (fiscal.documentNumber == last.documentNumber
            || (fiscal.documentNumber == 0 && (before < 0 || last.documentNumber == before + 1)))) {
        const KktFiscalResult read = fiscalOf(last);
        if (RegisterDocument::signKey(fiscal.documentSign).isEmpty())
            fiscal.documentSign = read.documentSign;
        if (fiscal.documentNumber == 0)
            fiscal.documentNumber = read.documentNumber;
        if (fiscal.documentDateTime == 0)
            fiscal.documentDateTime = read.documentDateTime;
    }
    // One form of the sign on every path, as the register prints it, whatever
    // form its answer or its last document gave.
    fiscal.documentSign = RegisterDocument::printedSign(fiscal.documentSign);
    const QString receiptUuid = context.receiptUuid;
    const QString signKey = RegisterDocument::signKey(fiscal.documentSign);
    // A document the store already holds (the same receipt, number and sign)
    // is never stored a second time; one stored for another receipt of the
    // same register is not this receipt's. The register of a record is its
    // receipt's legal entity's (a legal entity has one register): another
    // register numbers its documents on its own, so the same number (and an
    // empty sign, where a register gives none) is no match there. A record
    // whose register cannot be told counts as this register's. A document
    // without a sign is stored with none (NULL, or '' from elsewhere): either
    // matches an answer without one. A sign is compared as the number it is:
    // records of earlier runs keep it as the answer gave it, with or without
    // its leading zeros ("0934137851", "934137851"). Another receipt's record
    // of this register under the same number and another sign makes this
    // answer no record the cloud may have: one of the two is not the
    // register's document of its receipt.
    QSqlQuery& held = batch.exec(
        QStringLiteral("SELECT fiscal.receipt_uuid, COALESCE(other.legal_entity_uuid, ''), "
                       "COALESCE((SELECT legal_entity_uuid FROM receipt WHERE uuid = ?), ''), "
                       "LTRIM(TRIM(COALESCE(fiscal.kkt_doc_sign, '')), '0') "
                       "FROM receipt_fiscal fiscal LEFT JOIN receipt other ON other.uuid = fiscal.receipt_uuid "
                       "WHERE fiscal.kkt_doc_number = ?"),
        {receiptUuid, fiscal.documentNumber});
    bool known = false;
    bool elsewhere = false;
    bool taken = false;
    while (held.next()) {
        const bool same = held.value(0).toString() == receiptUuid;
        const QString otherEntity = held.value(1).toString();
        const QString ownEntity = held.value(2).toString();
        const bool otherRegister = !otherEntity.isEmpty() && !ownEntity.isEmpty() && otherEntity != ownEntity;
        const bool sameSign = held.value(3).toString() == signKey;
        known = known || (same && sameSign);
        elsewhere = elsewhere || (!same && !otherRegister && sameSign);
        taken = taken || (!same && !otherRegister && !sameSign && fiscal.documentNumber > 0);
    }
    held.finish();
    if (known)
        return {};
    // Another receipt's document (a reply the register gave to an earlier
    // request, come late or twice) is not this receipt's record: nothing is
    // stored or sent for it, and the receipt is kept for a person to check.
    if (elsewhere)
        throw Kkt::StoredElsewhereException(KktTexts::tr(KktTexts::StoredForOther).arg(fiscal.documentNumber));

    // The record is the register's, whatever it says; what does not fit the
    // receipt or the register's order is found, for a person to check.
    const qint64 total = storedTotal(fiscal.total, &findings);
    const qint64 expected = context.total;
    if (expected >= 0 && total != expected)
        findings << KktTexts::tr(KktTexts::TotalDiffers)
                        .arg(KktTexts::money(total), KktTexts::money(expected));
    // A driver that opened the shift for the receipt itself says so: the
    // shift's opening report comes between, one document and only that one.
    const qint64 opened = given.value(ShiftOpenedKey).toBool() ? 1 : 0;
    // A number not above the register's last document before the sale (the
    // same one, with its sign or another, or a lower one) cannot be the
    // sale's document, nor one under which the store keeps another receipt's
    // record: the record stays on this terminal until a person finds it on
    // the register, and the person is told what to look for.
    const bool back = before >= 0 && fiscal.documentNumber > 0 && fiscal.documentNumber <= before;
    if (fiscal.documentNumber <= 0)
        findings << KktTexts::tr(KktTexts::NumberMissing);
    else if (back)
        findings << KktTexts::tr(KktTexts::NumberBack).arg(fiscal.documentNumber).arg(before);
    else if (before >= 0 && fiscal.documentNumber > before + 1 + opened)
        findings << KktTexts::tr(KktTexts::NumberJumps).arg(fiscal.documentNumber).arg(before + 1 + opened);
    if (taken)
        findings << KktTexts::tr(KktTexts::NumberTaken).arg(fiscal.documentNumber);
    const bool hold = back || taken;
    if (hold)
        findings << KktTexts::tr(KktTexts::HeldRecord)
                        .arg(Kkt::TaskDispatcher::receiptText(context))
                        .arg(fiscal.documentNumber)
                        .arg(fiscal.documentSign.isEmpty() ? QStringLiteral("—") : fiscal.documentSign);
    if (fiscal.documentSign.isEmpty())
        findings << KktTexts::tr(KktTexts::SignMissing);
    else if (!isDigits(fiscal.documentSign, 1, 10))
        findings << KktTexts::tr(KktTexts::SignWrong).arg(fiscal.documentSign);
    checkRegisterNumbers(given, last, &findings);

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ReceiptFiscal record;
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.receipt_uuid = receiptUuid;
    record.type = context.fiscalType;
    record.kkt_doc_number = fiscal.documentNumber;
    record.kkt_doc_sign = fiscal.documentSign;
    record.kkt_receipt_number = fiscal.receiptNumber;
    record.kkt_total = total;
    record.kkt_shift_number = fiscal.shiftNumber;
    record.created_at = now;
    record.updated_at = now;
    for (const char* field : RecordFields)
        record.markChanged(field);
    Kkt::TaskDispatcher::Findings found(findings);
    if (hold) {
        batch.insert(record);
        found.held << record.uuid;
        VL_LOG_WARNING("[KKT] op=hold-fiscal receipt=", receiptUuid, " document=", fiscal.documentNumber);
    } else {
        batch.insertWithOutbox(record);
    }
    announceFiscal(batch, env);
    return found;
}

void FiscalKktService::settleHeld(Kkt::JournalWriter::Batch& batch, AppEnv* env, const QStringList& held, bool made)
{
    for (const QString& uuid : held) {
        if (!made) {
            // Not the sale's document: the receipt is without a fiscal record again.
            batch.write(QStringLiteral("DELETE FROM receipt_fiscal WHERE uuid = ?"), {uuid});
            continue;
        }
        std::optional<ReceiptFiscal> stored =
            batch.readOne<ReceiptFiscal>(QStringLiteral("SELECT * FROM receipt_fiscal WHERE uuid = ?"), {uuid});
        if (!stored)
            continue;
        ReceiptFiscal& record = *stored;
        // Written as it was, with the outbox row it was kept without.
        record.updated_at = QDateTime::currentSecsSinceEpoch();
        for (const char* field : RecordFields)
            record.markChanged(field);
        batch.insertWithOutbox(record);
    }
    VL_LOG_INFO("[KKT] op=settle-held count=", held.size(), " made=", made);
    announceFiscal(batch, env);
}

void FiscalKktService::announceFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env)
{
    if (!env)
        return;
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

void FiscalKktService::storeConfirmed(Kkt::JournalWriter::Batch& batch, AppEnv* env, const Kkt::TaskContext& context,
                                      int userId)
{
    const QString receiptUuid = context.receiptUuid;
    if (receiptUuid.isEmpty())
        return;
    QSqlQuery& held = batch.exec(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"),
                                 {receiptUuid});
    const bool stored = held.next() && held.value(0).toInt() > 0;
    held.finish();
    if (stored)
        return;
    // Nothing of the register's document is known here: the record holds
    // none of its numbers, and it stays on this terminal (no outbox row), so
    // that no record the register did not give reaches the cloud. It keeps
    // the receipt from a second sale; the task's journal row names the
    // person and the reason.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    batch.write(QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, type, kkt_doc_number, kkt_doc_sign, "
                               "kkt_receipt_number, kkt_total, kkt_shift_number, created_at, updated_at) "
                               "VALUES (?, ?, ?, 0, '', 0, 0, 0, ?, ?)"),
                {QUuid::createUuid().toString(QUuid::WithoutBraces), receiptUuid,
                 context.fiscalType, now, now});
    VL_LOG_INFO("[KKT] op=confirm-fiscal receipt=", receiptUuid, " user=", userId);
    announceFiscal(batch, env);
}
