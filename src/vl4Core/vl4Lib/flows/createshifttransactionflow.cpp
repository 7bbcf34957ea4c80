/*
 * Records a cash movement of the general shift and, for a fiscal one, has the fiscal register
 * carry it out. run() works on a pool thread and calls record(), which commits in its own
 * transaction, then askRegister(), and withdraw() if the register fails. askRegister() turns each
 * kind of failure into a TextException, the one type run() catches to trigger the withdrawal. The
 * row returned by record() is what ties the withdrawal to the stored record.
 */
#include "flows/createshifttransactionflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "exceptions/vlexception.h"
#include "flows/flowtexts.h"
#include "services/kkt/service.h"

#include <QJsonObject>
#include <QUnhandledException>

VL_REGISTER_FLOW(CreateShiftTransactionFlow, "create_shift_transaction")

CreateShiftTransactionFlow::CreateShiftTransactionFlow(AppEnv* env, const AppServices& services,
                                                       const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("create_shift_transaction_flow"),
                VL_FLOW_LOG("[FLOW][CREATESHIFTTRANSACTION] status=error msg=")),
      type(textParam(params.value(QStringLiteral("type")))),
      categoryId(intParam(params.value(QStringLiteral("categoryId")))),
      amount(intParam(params.value(QStringLiteral("amount")))),
      comment(textParam(params.value(QStringLiteral("comment")))),
      isFiscal(params.value(QStringLiteral("isFiscal")).toBool(false)),
      legalEntityId(intParam(params.value(QStringLiteral("legalEntityId")))),
      processedAt(int64Param(params.value(QStringLiteral("processedAt")))),
      paymentTypeId(intParam(params.value(QStringLiteral("paymentTypeId"))))
{
}

QFuture<QList<QJSValue>> CreateShiftTransactionFlow::run()
{
    // This uses runOnPool() and not runInTransaction(), since one surrounding transaction would
    // stay open during the wait for the register. record() and withdraw() each open their own.
    return runOnPool([this]() -> QList<QJSValue> {
        // If this throws, for instance because the business rule refuses, the register is never
        // asked.
        const ShiftTransaction row = record(now());
        if (isFiscal) {
            try {
                askRegister();
            } catch (const TextException& failure) {
                const QString left = withdraw(row);
                // The user gets the register's message either way. The description is replaced
                // only when the withdrawal failed too, because then a row without a real cash
                // movement remains and the user has to know.
                throw TextException(failure.message(), left.isEmpty() ? failure.description() : left);
            }
        }
        return {QJSValue(false)};
    });
}

ShiftTransaction CreateShiftTransactionFlow::record(qint64 time)
{
    FlowTransaction tx(env);

    ShiftTransaction row;
    row.uuid = newUuid();
    // This is set before the rule is checked, because the rule judges the time that will be
    // stored. A processedAt parameter is ignored for a fiscal movement.
    row.processed_at = isFiscal ? time : processedAt;
    // Without the rule service the movement is refused, not recorded unchecked.
    if (!businessAccessService)
        throw TextException(FlowTexts::tr(FlowTexts::LogicError), QString());
    const BusinessAccessResult verdict = businessAccessService->check(
        BusinessAccessService::CreateTransaction,
        QJsonObject{{QStringLiteral("processed_at"), row.processed_at}, {QStringLiteral("is_fiscal"), isFiscal}});
    if (!verdict.allowed)
        throw TextException(verdict.message, QString());

    row.shift_uuid = env->generalShift.value().uuid;
    row.type = type;
    row.finance_category_id = categoryId;
    row.is_fiscal = isFiscal;
    row.legal_entity_id = legalEntityId;
    row.amount = amount;
    row.comment = comment;
    row.payment_type_id = paymentTypeId;
    row.created_by = currentUserId();
    row.created_at = time;
    row.updated_at = time;
    for (const char* field : {"shift_uuid", "type", "finance_category_id", "is_fiscal", "legal_entity_id", "amount",
                              "comment", "payment_type_id", "created_by", "processed_at"})
        row.markChanged(field);
    tx.save(row);
    tx.signalTables({ShiftTransaction::staticTableName});
    // The commit has to happen before returning, as the caller goes on to the register straight
    // away and may need to withdraw a row that is already stored.
    tx.commit();
    return row;
}

// Only the exact expense type becomes a cash-out; any other type text, an empty one included,
// becomes a cash-in. The operator is the current user, under the fiscal name and tax number taken
// from the user record.
Kkt::CashOperation CreateShiftTransactionFlow::cashOperation() const
{
    const User user = currentUser();
    Kkt::CashOperation operation;
    operation.kind = type == ShiftTransaction::TYPE_EXPENSE ? Kkt::CashOperation::CashOut : Kkt::CashOperation::CashIn;
    operation.amount = amount;
    operation.operatorName = user.fiscalName();
    operation.operatorVatin = user.inn;
    return operation;
}

// Waits for the register's answer and returns normally only on success. The handlers run from the
// specific to the general, and all of them end in a TextException; anything else escaping here
// would pass run()'s handler and leave the row in place.
void CreateShiftTransactionFlow::askRegister()
{
    const LegalEntity entity = env->legalEntityModel.getById(legalEntityId);
    // An entity that is not found is passed on as an empty uuid; the movement is still sent.
    const QString entityUuid = entity.isValid() ? entity.uuid : QString();
    const Kkt::CashOperation operation = cashOperation();
    try {
        if (!kktService)
            throw VLException(3);
        // Waiting blocks this pool thread. An exception stored in the future is thrown again here,
        // which is how a register failure reaches the handlers below.
        QFuture<QJsonObject> answer = kktService->execCash(entityUuid, operation);
        answer.waitForFinished();
        answer.result();
    } catch (const AppException& failure) {
        throw TextException(failure.message(), failure.description());
    } catch (const QUnhandledException& failure) {
        // An exception the register service did not raise as a QException.
        QString text;
        // Qt wraps a foreign exception in QUnhandledException, so the original is thrown again to
        // get at its text. For a wrapped std::runtime_error("port busy") the description becomes
        // "port busy"; with no stored exception, or one of an unknown type, it stays empty. This
        // handler must stand before the std::exception one, which would also match the wrapper.
        try {
            if (failure.exception())
                std::rethrow_exception(failure.exception());
        } catch (const std::exception& inner) {
            text = QString::fromUtf8(inner.what());
        } catch (...) {
        }
        throw TextException(FlowTexts::tr(FlowTexts::RegisterFailed), text);
    } catch (const std::exception& failure) {
        // The device library's own failures (not of this program's family).
        throw TextException(FlowTexts::tr(FlowTexts::RegisterFailed), QString::fromUtf8(failure.what()));
    } catch (...) {
        throw TextException(FlowTexts::tr(FlowTexts::RegisterFailed), QString());
    }
}

// Takes the row by value, so the deletion marks go onto a copy. An empty result means the
// withdrawal was committed; otherwise the text tells the user that the record remains.
QString CreateShiftTransactionFlow::withdraw(ShiftTransaction row)
{
    try {
        FlowTransaction tx(env);
        const qint64 time = now();
        // The row still carries the change marks set in record(). Clearing them leaves deleted_at
        // as the only field marked for this save.
        row.changeMask = 0;
        row.deleted_at = time;
        row.updated_at = time;
        row.markChanged("deleted_at");
        tx.save(row);
        tx.signalTables({ShiftTransaction::staticTableName});
        tx.commit();
        return QString();
    } catch (const AppException& failure) {
        // The failure is logged and returned as text instead of thrown, so that it does not hide
        // the register's own failure, which run() is about to report.
        logFailure(failure, 3);
        return FlowTexts::tr(FlowTexts::TransactionLeftRecorded).arg(failure.message());
    }
}
