// A receipt flagged "проверьте кассу" is settled by a person from the task
// manager's row: the person says whether the receipt's document is on the
// register, and why. With the document there the receipt counts as
// fiscalised (the register's document kept with the flag where it is the
// receipt's, else a record of this terminal naming none of the register's
// numbers) and is never sold again; without it the receipt may be sold again.
// The journal row keeps who decided what, and why.

#include "salefixture.h"

#include "models/kkttaskmodel.h"
#include "services/kkt/kkttexts.h"

namespace {

class CheckSettle : public OneRegisterSaleFixture
{
protected:
    static int sales() { return int(script().executed.count(QStringLiteral("Sell"))); }

    // The person's decision on the task manager's row; what the screen heard.
    QStringList settle(const QString& row, bool documentMade, const QString& reason)
    {
        reload(env->kktTaskModel);
        JsCallback callback;
        kkt->settleCheck(row, documentMade, reason, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }, 60000));
        flushJournal();
        return callback.last();
    }
};

TEST_F(CheckSettle, APersonsFindingOnTheRegisterDecidesWhetherTheReceiptIsSoldAgain)
{
    const struct
    {
        const char* name;
        bool open;           // the register reports a document open (else it cannot tell at all)
        int keptAfterBefore; // the register's closed document kept with the flag: counter before + this (0: none)
        bool documentMade;   // what the person found
        bool fiscalised;     // the receipt counts as fiscalised
        bool registersData;  // its record holds the register's document (and goes to the cloud)
    } cases[] = {
        {"the register cannot tell, the document is there", false, 0, true, true, false},
        {"the register cannot tell, no document", false, 0, false, false, false},
        {"a document open, the document is there", true, 0, true, true, false},
        {"the register's next document kept, it is there", true, 1, true, true, true},
        {"a later document kept, it is there", true, 2, true, true, false},
        {"the register's next document kept, no document", true, 1, false, false, false},
    };
    int number = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task", "kkt_task_receipt"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        stopServices();
        script() = ScriptedRegister::Script();
        ASSERT_TRUE(restartServices());
        script().unknownNext = 1;
        script().documentOpen = c.open;
        script().lastDocumentCode = c.open ? 0 : -9;
        const QString shown = QString::number(number++);
        const Receipt receipt = addReceipt(shown);
        ASSERT_TRUE(sell(receipt).startsWith(QStringLiteral("Проверьте кассу")));
        flushJournal();
        ASSERT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")), 1);
        if (c.keptAfterBefore > 0) {
            ASSERT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("doc_before IS NOT NULL")), 1)
                << "the flagged row knows no counter";
            store.exec(QStringLiteral(
                "UPDATE kkt_task_queue SET answer = json_set(answer, '$.last_document.open_document', json('false'), "
                "'$.last_document.document_number', doc_before + %1, '$.last_document.total', 85000, "
                "'$.last_document.fiscal_sign', '3000000001', '$.last_document.document_type', 'sell') "
                "WHERE doc_before IS NOT NULL").arg(c.keptAfterBefore));
        }
        // The task manager shows the journal row; it stands for the queue entry.
        const QStringList rows = column(QStringLiteral("SELECT uuid FROM kkt_task WHERE error_code = -15"));
        ASSERT_EQ(rows.size(), 1);
        const QString row = rows.first();
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("uuid = ?"), {row}), 0)
            << "the row is its queue entry: the mapping is not shown";

        // No reason: refused, nothing changes.
        EXPECT_EQ(settle(row, c.documentMade, QStringLiteral("  ")).value(1), QStringLiteral("Укажите причину отмены"));
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")), 1);

        const QString reason = QStringLiteral("сверено с X-отчётом");
        EXPECT_EQ(settle(row, c.documentMade, reason), QStringList{"false"});
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
        EXPECT_EQ(checkReceipts(), QString());
        const QString journal =
            column(QStringLiteral("SELECT COALESCE(error_code, 0) || ':' || error_message FROM kkt_task WHERE uuid = ?"),
                   {row})
                .value(0);
        const QString finding = c.documentMade ? QStringLiteral("Документ на кассе есть")
                                               : QStringLiteral("Документа на кассе нет");
        EXPECT_TRUE(journal.startsWith(QStringLiteral("-17:Проверено: ") + finding)) << journal.toStdString();
        EXPECT_TRUE(journal.contains(reason)) << journal.toStdString();
        EXPECT_TRUE(journal.contains(QStringLiteral("пользователь %1").arg(env->currentUser.value().id)))
            << journal.toStdString();

        const QStringList records =
            column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign || ':' || kkt_total || ':' || type "
                                  "FROM receipt_fiscal WHERE receipt_uuid = ?"),
                   {receipt.uuid});
        const int sent = count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'"));
        if (c.registersData) {
            ASSERT_EQ(records.size(), 1);
            EXPECT_TRUE(records.first().endsWith(QStringLiteral(":3000000001:85000:sell"))) << records.first().toStdString();
            EXPECT_FALSE(records.first().startsWith(QStringLiteral("0:")));
            EXPECT_EQ(sent, 1) << "the register's document goes to the cloud";
        } else if (c.fiscalised) {
            EXPECT_EQ(records, QStringList{"0::0:sell"}) << "a record with numbers nobody read from the register";
            EXPECT_EQ(sent, 0) << "a record the register did not give goes to the cloud";
        } else {
            EXPECT_EQ(records, QStringList());
        }

        script().documentOpen = false;
        script().lastDocumentCode = 0;
        const QString again = sell(receipt);
        if (c.fiscalised) {
            EXPECT_TRUE(again.startsWith(QStringLiteral("Чек не может быть зарегистрирован"))) << again.toStdString();
            EXPECT_EQ(sales(), 1) << "sold twice";
        } else {
            EXPECT_EQ(again, QString());
            EXPECT_EQ(sales(), 2);
        }
        // Settled once: a second decision finds nothing to settle.
        EXPECT_EQ(settle(row, true, reason).value(0), QStringLiteral("Задание для проверки не найдено"));
    }
}

// A sale whose run ended without the register's answer and that no queue
// row resolves (the program stopped before writing the answer: the next
// start ends its row as left open) is never repeated: its row offers the
// check instead, which keeps the person's finding with the row; where the
// row is linked to its receipt, a document found makes the receipt count as
// fiscalised. A receipt that has its fiscal record leaves nothing to check.
TEST_F(CheckSettle, ASaleWhoseOutcomeIsNotKnownIsCheckedNeverRepeated)
{
    const QString reg = column(QStringLiteral("SELECT uuid FROM kkt")).value(0);
    const auto journalRow = [&](const QString& uuid, const QVariantMap& values) {
        QVariantMap row{{"uuid", uuid},       {"kkt_uuid", reg},         {"kkt_name", "Касса"},
                        {"name", "Sell"},     {"body", R"({"type":"sell","items":[]})"}, {"is_completed", 0},
                        {"created_by", 8},    {"created_at", 1},         {"updated_at", 1}};
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("kkt_task"), row);
        return uuid;
    };
    // An execution the program stopped in: its start row alone, ended at the next start.
    const QString left = journalRow(newUuid(), {});
    stopServices();
    ASSERT_TRUE(restartServices());
    const QString leftOpen = QStringLiteral("0:-20:") + KktTexts::tr(KktTexts::JournalLeftOpen);
    ASSERT_EQ(rowState(left), leftOpen);
    // Rows of receipts' sales ended alike, linked to their receipts: one of a
    // receipt without a record, one of a receipt that has one, and one whose
    // queue row still finds its outcome out.
    const auto linked = [&](const Receipt& receipt, const QString& number) {
        const QString row = journalRow(newUuid(), {{"error_code", -20}, {"completed_at", 2},
                                                   {"error_message", KktTexts::tr(KktTexts::JournalLeftOpen)}});
        insertRow(QStringLiteral("kkt_task_receipt"),
                  {{"journal_uuid", row}, {"created_at", 2},
                   {"context", QStringLiteral(R"({"handler":"receipt_fiscal","receipt_uuid":"%1","receipt_number":"%2",)"
                                              R"("fiscal_type":"sell"})")
                                   .arg(receipt.uuid, number)}});
        return row;
    };
    const Receipt open = addReceipt(QStringLiteral("71"));
    const Receipt recorded = addReceipt(QStringLiteral("72"));
    const QString openRow = linked(open, QStringLiteral("71"));
    const QString recordedRow = linked(recorded, QStringLiteral("72"));
    insertRow(QStringLiteral("receipt_fiscal"),
              {{"uuid", newUuid()}, {"receipt_uuid", recorded.uuid}, {"type", "sell"}, {"kkt_doc_number", 5},
               {"kkt_doc_sign", "3000000005"}, {"kkt_receipt_number", 1}, {"kkt_total", 85000},
               {"kkt_shift_number", 1}, {"created_at", 2}, {"updated_at", 2}});
    const QString resolving = journalRow(newUuid(), {{"error_code", -20}, {"completed_at", 2}});
    insertRow(QStringLiteral("kkt_task_queue"),
              {{"uuid", newUuid()}, {"kkt_uuid", reg}, {"task", "{}"}, {"context", "{}"}, {"state", 1},
               {"journal_uuid", resolving}, {"created_at", 2}, {"updated_at", 2}});

    // What the task manager shows ("outcome unknown:receipt recorded"): each
    // is one to check, unless its receipt has its record.
    reload(env->kktTaskModel);
    const auto shown = [&](const QString& row) {
        KktTaskModel& tasks = env->kktTaskModel;
        for (int at = 0; at < tasks.rowCount(); ++at) {
            const QModelIndex index = tasks.index(at, 0);
            if (index.data(257).toString() == row)
                return QStringLiteral("%1:%2").arg(index.data(KktTaskModel::OutcomeUnknownRole).toBool())
                    .arg(index.data(KktTaskModel::ReceiptRecordedRole).toBool());
        }
        return QStringLiteral("(not listed)");
    };
    EXPECT_EQ(shown(left), QStringLiteral("1:0"));
    EXPECT_EQ(shown(openRow), QStringLiteral("1:0"));
    EXPECT_EQ(shown(recordedRow), QStringLiteral("1:1"));

    // Never repeated.
    const QString unknown = QStringLiteral("Исход задания на ККТ не известен: проверьте кассу");
    EXPECT_EQ(repeatRow(left).value(1), unknown);
    EXPECT_EQ(repeatRow(openRow).value(1), unknown);
    EXPECT_EQ(repeatRow(recordedRow).value(1), QStringLiteral("Нельзя повторить: чек заказа №72 уже зарегистрирован на ККТ"));
    drain();
    EXPECT_EQ(script().executed.count(QStringLiteral("Custom")) + sales(), 0) << "sent again";

    // Nothing to check for the recorded receipt, nor while a queue row finds the outcome out.
    const QString reason = QStringLiteral("сверено с X-отчётом");
    EXPECT_EQ(settle(recordedRow, true, reason).value(1),
              QStringLiteral("чек заказа №72 зарегистрирован другим заданием, это задание не повторяется"));
    EXPECT_EQ(settle(resolving, true, reason).value(1), KktTexts::tr(KktTexts::WaitsForQuestion));
    EXPECT_EQ(settle(left, false, QStringLiteral(" ")).value(1), QStringLiteral("Укажите причину отмены"));
    EXPECT_EQ(rowState(left), leftOpen);

    // The row left open: the person found no document.
    EXPECT_EQ(settle(left, false, reason), QStringList{"false"});
    const QString decided = QStringLiteral("0:-17:Проверено: Документа на кассе нет; %1 (пользователь %2)")
                                .arg(reason)
                                .arg(env->currentUser.value().id);
    EXPECT_EQ(rowState(left), decided);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task' AND entity_uuid = ?"), {left}), 2)
        << "its end at the start and the decision go to the other terminals and the cloud";
    // The linked row: the document is there, the receipt counts as fiscalised.
    EXPECT_EQ(settle(openRow, true, reason), QStringList{"false"});
    EXPECT_TRUE(rowState(openRow).startsWith(QStringLiteral("0:-17:Проверено: Документ на кассе есть; ")))
        << rowState(openRow).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign || ':' || kkt_total || ':' || type "
                                    "FROM receipt_fiscal WHERE receipt_uuid = ?"),
                     {open.uuid}),
              QStringList{"0::0:sell"});
    EXPECT_TRUE(sell(open).startsWith(QStringLiteral("Чек не может быть зарегистрирован")));
    EXPECT_EQ(sales(), 0);
    // Settled once.
    EXPECT_EQ(settle(left, true, reason).value(1), QStringLiteral("Задание для проверки не найдено"));
    EXPECT_EQ(rowState(left), decided);
    store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
}

} // namespace
