#pragma once

#include "entities/shifttransaction.h"
#include "flows/flowframe.h"
#include "services/kkt/cashoperation.h"

// "create_shift_transaction": records a cash movement of the open general
// shift, an expense ("expense") or a replenishment (any other type). A fiscal
// one is also made on the fiscal register, as a cash-out or a cash-in.
//
// The row is stored (with its outbox row) and committed before the register
// is asked, so that a cash movement the register makes is never left without
// its record, and the store is not held locked while the register works. The
// register's answer is then recorded: a refusal or failure withdraws the row
// again (marked deleted, with its outbox row) and comes back as a clean
// error; nothing is sent to the register twice.
//
// Params: "type", "categoryId", "amount" (minor units), "comment", "isFiscal",
// "legalEntityId", "processedAt" (Unix seconds; a fiscal movement is stamped
// now), "paymentTypeId". Result: [false] or (message, description).
class CreateShiftTransactionFlow : public FlowFrame
{
public:
    CreateShiftTransactionFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    // Stores the row in a transaction of its own, after the business rule.
    ShiftTransaction record(qint64 time);
    // The register's cash movement; throws TextException with the register's
    // failure.
    void askRegister();
    // Marks the row withdrawn after the register failed; returns the text to
    // add when even that failed.
    QString withdraw(ShiftTransaction row);
    Kkt::CashOperation cashOperation() const;

    QString type;
    int categoryId;
    int amount;
    QString comment;
    bool isFiscal;
    int legalEntityId;
    qint64 processedAt;
    int paymentTypeId;
};
