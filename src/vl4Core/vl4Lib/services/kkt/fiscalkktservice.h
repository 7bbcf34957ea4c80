#pragma once

#include "devices/kkt/idevice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/taskcontext.h"
#include "services/kkt/taskdispatcher.h"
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
// every register family. A receipt that has a task in the fiscal queue
// (sent, its outcome not yet stored or not known, or flagged for a check) is
// refused with a text that names it by its order's number: selling it again
// could make a second document.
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
    // The answer may be the register's last document ("last_document") in
    // place of an answer that never came, or beside an answer that lacked
    // its fiscal sign. The record is stored as the register gave it, its sign
    // in the one form the register prints (LastDocument::printedSign); what
    // does not fit (a total that is not the receipt's ("total" of the
    // context), a document number that is missing, goes back or jumps past
    // the counter the receipt was sent at ("doc_before"), a fiscal sign, a
    // register or fiscal storage number not of its form) is returned, for a
    // person to check. A record whose number cannot be the sale's document
    // (not above the counter, or another receipt's of this register with
    // another sign) is kept on this terminal without its outbox row (held)
    // until a person settles the check (settleHeld). A reported document the
    // store holds for another receipt throws StoredElsewhereException (it is
    // not this receipt's).
    static Kkt::TaskDispatcher::Findings storeFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env,
                                                     const Kkt::TaskContext& context,
                                                     const Kkt::IDevice::PromiseAnswer& answer);
    // The held records of a receipt once a person checked the register: the
    // sale's document is there (`made`: they go to the cloud) or it is not
    // (they go, and the receipt may be sold again).
    static void settleHeld(Kkt::JournalWriter::Batch& batch, AppEnv* env, const QStringList& held, bool made);
    // Stores, for the context of a receipt task flagged for a check, that the
    // person with `userId` found the receipt's document on the register
    // while nothing kept its data: a record of the receipt's own on this
    // terminal, none of the register's numbers in it, so that the receipt is
    // never sold again. A receipt with a record keeps it.
    static void storeConfirmed(Kkt::JournalWriter::Batch& batch, AppEnv* env, const Kkt::TaskContext& context, int userId);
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
    // The lists of fiscal records reload once the batch is committed.
    static void announceFiscal(Kkt::JournalWriter::Batch& batch, AppEnv* env);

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
