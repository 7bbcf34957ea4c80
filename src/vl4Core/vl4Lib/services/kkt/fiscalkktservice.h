#pragma once

#include "devices/kkt/idevice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/ifiscalkktservice.h"

class AppEnv;
class CodeCheckService;
class LogicService;

namespace Kkt {
class PrintKktReceipt;
class Service;
}

// Registers sales and returns on the register of the receipt's legal entity
// and stores the fiscal data the register answers as the receipt's
// "receipt_fiscal" row (with its outbox row), the total in hundredths for
// every register family.
//
// The receipt task travels through the fiscal register service's task
// dispatcher with the receipt as its context, and the fiscal data are stored
// by this service's answer handler: the register's family is taken when the
// task is queued, so a register removed while the sale runs, or a restart
// of the program after the register answered, still stores the outcome.
// A register answer with an error stores nothing and fails the future with
// the register's text.
//
// Options ("args"): "type" (bool, print on paper; sale only), "change"
// (hundredths, added to the cash payment; sale only), "phone", "email",
// "isCorrection" (return only).
class FiscalKktService : public IFiscalKktService
{
    Q_OBJECT
public:
    FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                     QObject* parent = nullptr);

    // Stores the fiscal data of an answer for the context of a receipt task,
    // with its outbox row, in the writer's transaction that retires the
    // task's queue row; a document the store holds already is left alone.
    static void storeFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env, const QJsonObject& context,
                            const Kkt::IDevice::PromiseAnswer& answer);
    // The refusal of a receipt with a negative price, sum, quantity or
    // payment; empty when it may be registered.
    static QString negativeMoney(const Kkt::PrintKktReceipt& receipt);

public slots:
    void run() override;
    void stop() override;
    QFuture<void> standardSell(const Receipt& receipt, const QJsonObject& args) override;
    QFuture<void> standardSellReturn(const Receipt& receipt, const Receipt& baseReceipt,
                                     const QJsonObject& args) override;

private:
    struct Sale
    {
        Receipt receipt;
        QString baseReceiptUuid;
        QString type;         // Receipt::TYPE_FULL or TYPE_RETURN
        QString fiscalType;   // the ReceiptFiscal type to store
        bool print = true;
        int change = 0;
        QString phone;
        QString email;
    };
    QFuture<void> register_(const Sale& sale);

    AppEnv* m_env;
    Kkt::Service* m_kkt;
    CodeCheckService* m_codeCheck;
    LogicService* m_logic;
};
