// A receipt's fiscal record is the register's: stored as the register gave
// it, and what does not fit the receipt or the register's order (a total that
// differs, a document number that goes back or jumps, a sign, register or
// fiscal storage number not of its form) is flagged for a person to check on
// the register card and in the task journal, never stored silently; a number
// that goes back cannot be the sale's, and its record stays off the cloud. A sale
// answer without its fiscal sign reads the sign back from the register's last
// document. A repeated sale ("Повторить") stores the receipt's record too.

#include "salefixture.h"

#include "models/kkttaskmodel.h"
#include "repos/rotationrepo.h"
#include "services/kkt/taskdispatcher.h"
#include "services/kkt/taskstates.h"

namespace {

using FiscalRecord = OneRegisterSaleFixture;

TEST_F(FiscalRecord, WhatDoesNotFitTheReceiptIsStoredAsGivenAndFlagged)
{
    // A sale first: the register's counter is known from its answer.
    ASSERT_EQ(sell(addReceipt(QStringLiteral("1"))), QString());
    const struct
    {
        const char* name;
        QJsonObject params; // what the register's answer says otherwise
        const char* finding;
        int outbox = 1; // the record's outbox rows
    } cases[] = {
        {"a total that is not the receipt's", {{"total", 850.05}}, "итог ККТ 850.05 не равен итогу чека 850.00"},
        {"a document number that goes back", {{"fiscalDocumentNumber", 1}, {"fiscalDocumentSign", "1234567899"}},
         "номер документа ККТ 1 не больше прежнего", 0},
        {"a document number that jumps", {{"fiscalDocumentNumber", 40}}, "номер документа ККТ 40 больше ожидаемого"},
        {"a sign of letters", {{"fiscalDocumentSign", "12ab"}}, "фискальный признак \"12ab\""},
        {"a register number of 15 digits", {{"registrationNumber", "000000000104655"}},
         "регистрационный номер ККТ \"000000000104655\""},
        {"a fiscal storage number of letters", {{"fnNumber", "99999999999920XY"}},
         "номер фискального накопителя \"99999999999920XY\""},
    };
    int number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
        store.exec(QStringLiteral("DELETE FROM kkt_task"));
        script().answerParams = c.params;
        const QString shown = QString::number(number++);
        const Receipt receipt = addReceipt(shown);
        EXPECT_EQ(sell(receipt), QString()) << "the register made it: no sale error";
        script().answerParams = {};
        flushJournal();
        // As the register gave it.
        const QString stored = QStringLiteral("%1:%2:%3")
                                   .arg(c.params.value("fiscalDocumentNumber").toInt(script().made))
                                   .arg(c.params.value("fiscalDocumentSign").toString(QStringLiteral("1234567890")))
                                   .arg(qRound64(c.params.value("total").toDouble(850) * 100));
        EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign || ':' || kkt_total "
                                        "FROM receipt_fiscal WHERE receipt_uuid = ?"),
                         {receipt.uuid}),
                  QStringList{stored});
        EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal' AND entity_uuid IN "
                                                               "(SELECT uuid FROM receipt_fiscal WHERE receipt_uuid = ?)"),
                        {receipt.uuid}),
                  c.outbox);
        // Kept for a check (stored: not one to resolve with the register), in
        // the journal and on the register card.
        const QStringList found = column(QStringLiteral("SELECT json_extract(answer, '$.check') FROM kkt_task_queue WHERE state = 4 AND "
                                                        "json_extract(context, '$.receipt_uuid') = ?"),
                                         {receipt.uuid});
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0].contains(QString::fromUtf8(c.finding))) << found[0].toStdString();
        const QString journal = column(QStringLiteral("SELECT is_completed || ':' || error_code || ':' || error_message "
                                                      "FROM kkt_task WHERE name = 'Sell'")).value(0);
        EXPECT_TRUE(journal.startsWith(QStringLiteral("1:-15:Проверьте кассу")) && journal.contains(QString::fromUtf8(c.finding)))
            << journal.toStdString();
        EXPECT_TRUE(checkReceipts().contains(QStringLiteral("№") + shown)) << checkReceipts().toStdString();
        // A number out of order leaves the register's counter where its answer put it.
        ASSERT_EQ(sell(addReceipt(QString::number(number++))), QString());
    }
}

// An answer that names a document already stored for another receipt (an
// earlier request's reply, come late or twice) is not this receipt's record.
TEST_F(FiscalRecord, AnotherReceiptsDocumentIsNeitherStoredNorSentButFlagged)
{
    const Receipt first = addReceipt(QStringLiteral("1"));
    ASSERT_EQ(sell(first), QString());
    flushJournal();
    const QString firstNumber =
        column(QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal WHERE receipt_uuid = ?"), {first.uuid}).value(0);
    ASSERT_FALSE(firstNumber.isEmpty());
    script().answerParams = {{"fiscalDocumentNumber", firstNumber.toInt()}};
    const Receipt second = addReceipt(QStringLiteral("2"));
    const QString said = sell(second);
    script().answerParams = {};
    flushJournal();
    EXPECT_TRUE(said.contains(QStringLiteral("Проверьте кассу"))) << said.toStdString();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {second.uuid}), 0);
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {first.uuid}), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT state FROM kkt_task_queue WHERE json_extract(context, '$.receipt_uuid') = ?"),
                     {second.uuid}),
              QStringList{QString::number(Kkt::QueueState::Check)});
    EXPECT_TRUE(checkReceipts().contains(QStringLiteral("№2"))) << checkReceipts().toStdString();
}

// A record of the same document number and sign stored for a receipt of
// another legal entity is another register's document (each register counts
// its own): the sale's record is stored beside it. One of the same legal
// entity, or of a receipt the store does not hold, may be this register's and
// is kept for a check as before.
TEST_F(FiscalRecord, TheSameNumberOnAnotherRegisterIsNoOtherReceiptsRecord)
{
    ASSERT_EQ(sell(addReceipt(QStringLiteral("1"))), QString());
    flushJournal();
    const struct
    {
        const char* name;
        const char* otherEntity; // nullptr: the other receipt is not in the store
        bool stored;
    } cases[] = {
        {"another legal entity's register", "le-2", true},
        {"the same legal entity's register", "le-1", false},
        {"a receipt the store does not hold", nullptr, false},
    };
    int shown = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
        const QString other = newUuid();
        if (c.otherEntity)
            insertRow(QStringLiteral("receipt"), {{"uuid", other}, {"shift_uuid", "shift"}, {"order_uuid", newUuid()},
                                                 {"legal_entity_uuid", c.otherEntity}, {"taxation", "osn"},
                                                 {"type", "full"}, {"is_paid", 1}, {"created_at", 1}, {"updated_at", 1}});
        // The number and sign the register gives the next sale.
        insertRow(QStringLiteral("receipt_fiscal"),
                  {{"uuid", newUuid()}, {"receipt_uuid", other}, {"type", "sell"}, {"kkt_doc_number", script().made + 1},
                   {"kkt_doc_sign", "1234567890"}, {"kkt_total", 100}, {"created_at", 1}, {"updated_at", 1}});
        const Receipt receipt = addReceipt(QString::number(shown++));
        const QString said = sell(receipt);
        flushJournal();
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}),
                  c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(said, QString());
            EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0) << "nothing to check";
        } else {
            EXPECT_TRUE(said.contains(QStringLiteral("Проверьте кассу"))) << said.toStdString();
            EXPECT_EQ(column(QStringLiteral("SELECT state FROM kkt_task_queue WHERE "
                                            "json_extract(context, '$.receipt_uuid') = ?"),
                             {receipt.uuid}),
                      QStringList{QString::number(Kkt::QueueState::Check)});
        }
    }
}

// One document, two texts of its sign: one answer of the register gives it
// with a leading zero, another without. Stored for another receipt of this
// register under either text, the document is no record of this sale.
TEST_F(FiscalRecord, ASignWithOrWithoutItsLeadingZeroIsOneSign)
{
    ASSERT_EQ(sell(addReceipt(QStringLiteral("1"))), QString());
    flushJournal();
    const struct
    {
        const char* stored;
        const char* answered;
    } cases[] = {{"0934137851", "934137851"}, {"934137851", "0934137851"}};
    int shown = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
        insertRow(QStringLiteral("receipt_fiscal"),
                  {{"uuid", newUuid()}, {"receipt_uuid", newUuid()}, {"type", "sell"},
                   {"kkt_doc_number", script().made + 1}, {"kkt_doc_sign", c.stored}, {"kkt_total", 100},
                   {"created_at", 1}, {"updated_at", 1}});
        script().answerParams = {{"fiscalDocumentSign", c.answered}};
        const Receipt receipt = addReceipt(QString::number(shown++));
        const QString said = sell(receipt);
        script().answerParams = {};
        flushJournal();
        EXPECT_TRUE(said.contains(QStringLiteral("Проверьте кассу"))) << said.toStdString();
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 0);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("kkt_doc_sign = ?"), {QString::fromLatin1(c.stored)}),
                  1)
            << "the stored text is kept as the register gave it";
    }
}

// A register answer whose document number is not above the register's last
// document before the sale (the same number, with the same sign or another,
// or a lower one) cannot be the sale's own document: its record is kept on
// this terminal, nothing of it goes to the cloud, and the flag says what to
// look for on the register. A person who finds it is the sale's document lets
// it go to the cloud; one who finds none there frees the receipt; one who says
// neither leaves it on the terminal.
TEST_F(FiscalRecord, ANumberNotAboveTheLastIsKeptOffTheCloudUntilSettled)
{
    using Finding = Kkt::TaskDispatcher::CheckFinding;
    const struct
    {
        const char* name;
        int back;          // how far below the counter the answer's number is
        const char* sign;  // the answer's sign (nullptr: the register's own)
        bool forget;       // the record of the counter's document is not in the store
        Finding finding;
        int outbox;        // the record's outbox rows once settled
        int records;       // the receipt's records once settled
    } cases[] = {
        {"the same number, another sign", 0, "0934137851", false, Finding::DocumentMade, 1, 1},
        {"the same number and sign, the document not stored", 0, nullptr, true, Finding::DocumentMade, 1, 1},
        {"a lower number", 1, "1234567899", false, Finding::NoDocument, 0, 0},
        {"a lower number, settled without a finding", 1, "1234567898", false, Finding::Unsaid, 0, 1},
    };
    int shown = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sale first: the register's counter is its document (after the
        // case before, whose answer set the counter back, it is flagged for
        // its number jumping: that is not this case's).
        const Receipt first = addReceipt(QString::number(shown++));
        ASSERT_EQ(sell(first), QString());
        flushJournal();
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
        if (c.forget)
            store.exec(QStringLiteral("DELETE FROM receipt_fiscal"));
        const int counter = script().made;
        const QString sign = c.sign ? QString::fromLatin1(c.sign) : script().sign;
        script().answerParams = {{"fiscalDocumentNumber", counter - c.back}, {"fiscalDocumentSign", sign}};
        const Receipt receipt = addReceipt(QString::number(shown++));
        EXPECT_EQ(sell(receipt), QString()) << "the register answered: no sale error";
        script().answerParams = {};
        flushJournal();
        const auto outbox = [&] {
            return count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal' AND entity_uuid IN "
                                                                 "(SELECT uuid FROM receipt_fiscal WHERE receipt_uuid = ?)"),
                         {receipt.uuid});
        };
        EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign FROM receipt_fiscal "
                                        "WHERE receipt_uuid = ?"),
                         {receipt.uuid}),
                  QStringList{QStringLiteral("%1:%2").arg(counter - c.back).arg(sign)});
        EXPECT_EQ(outbox(), 0) << "a record that cannot be the sale's went to the cloud";
        const QStringList found = column(QStringLiteral("SELECT uuid || ' ' || json_extract(answer, '$.check') "
                                                        "FROM kkt_task_queue WHERE state = 4 AND "
                                                        "json_extract(context, '$.receipt_uuid') = ?"),
                                         {receipt.uuid});
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0].contains(QStringLiteral("проверьте, есть ли на кассе чек заказа №%1 — документ №%2, ФП %3")
                                          .arg(shown - 1)
                                          .arg(counter - c.back)
                                          .arg(sign)))
            << found[0].toStdString();
        EXPECT_TRUE(sell(receipt).startsWith(QStringLiteral("Чек не может быть зарегистрирован"))) << "sold again";
        // Rotation keeps the receipt and its record while the check waits,
        // however old the receipt is (here: without its order, from the first
        // days of 1970).
        // A receipt as old without a held record goes in the same pass.
        store.exec(QStringLiteral("UPDATE receipt SET created_at = 1, order_uuid = 'gone' WHERE uuid = ?"), {receipt.uuid});
        store.exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, created_at) "
                                  "VALUES ('plain-old', 's', 'gone', 1)"));
        EXPECT_EQ(failureOf(RotationRepo::removeOldReceipts(2)), QString());
        EXPECT_EQ(failureOf(RotationRepo::removeOldReceiptFiscals(2)), QString());
        EXPECT_EQ(count(QStringLiteral("receipt"), QStringLiteral("uuid = 'plain-old'")), 0) << "rotation ran";
        EXPECT_EQ(count(QStringLiteral("receipt"), QStringLiteral("uuid = ?"), {receipt.uuid}), 1);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 1);

        EXPECT_EQ(failureOf(kkt->dispatcher()->resolveCheck(found[0].section(' ', 0, 0), QStringLiteral("сверено"),
                                                            UserId, c.finding)),
                  QString());
        flushJournal();
        EXPECT_EQ(outbox(), c.outbox);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), c.records);
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    }
}

// One form of a fiscal sign in the store, as the register prints it (ten
// digits, leading zeros kept), whichever way the register's answer gives it and
// whether the record comes from the sale's answer or from the register's last
// document after the answer was lost.
TEST_F(FiscalRecord, ASignIsStoredInTheFormTheRegisterPrints)
{
    const struct
    {
        const char* name;
        const char* given;
        bool lost; // the answer is lost: the register's last document is attached
    } cases[] = {
        {"an answer without the leading zero", "934137851", false},
        {"an answer with it", "0934137851", false},
        {"a last document without it", "934137851", true},
        {"a last document with it", "0934137851", true},
        {"a short sign", "7", false},
    };
    int shown = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script().sign = QString::fromLatin1(c.given);
        script().unknownNext = c.lost ? 1 : 0;
        const Receipt receipt = addReceipt(QString::number(shown++));
        EXPECT_EQ(sell(receipt), QString());
        flushJournal();
        EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_sign FROM receipt_fiscal WHERE receipt_uuid = ?"), {receipt.uuid}),
                  QStringList{QStringLiteral("%1").arg(QString::fromLatin1(c.given), 10, QLatin1Char('0'))});
    }
}

TEST_F(FiscalRecord, ASaleAnswerWithoutItsSignReadsItBackFromTheRegister)
{
    ASSERT_EQ(sell(addReceipt(QStringLiteral("1"))), QString());
    const int asked = script().lastDocumentQuestions;
    script().answerWithoutSign = true;
    const Receipt receipt = addReceipt(QStringLiteral("2"));
    EXPECT_EQ(sell(receipt), QString());
    flushJournal();
    EXPECT_EQ(script().lastDocumentQuestions, asked + 1);
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign FROM receipt_fiscal WHERE receipt_uuid = ?"),
                     {receipt.uuid}),
              QStringList{QStringLiteral("%1:1234567890").arg(script().made)});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0) << "nothing to check";

    // A register that cannot tell: stored as given, flagged.
    script().lastDocumentCode = -9;
    const Receipt unsigned_ = addReceipt(QStringLiteral("3"));
    EXPECT_EQ(sell(unsigned_), QString());
    flushJournal();
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_sign FROM receipt_fiscal WHERE receipt_uuid = ?"), {unsigned_.uuid}),
              QStringList{QString()});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 4")), 1);
    EXPECT_TRUE(checkReceipts().contains(QStringLiteral("№3"))) << checkReceipts().toStdString();
}

// A document stored without a sign (a register that could not tell it) is
// still known by its number: a late reply naming it again for another
// receipt is no record of that receipt.
TEST_F(FiscalRecord, ADocumentStoredWithoutASignIsKnownWhenNamedAgain)
{
    ASSERT_EQ(sell(addReceipt(QStringLiteral("1"))), QString());
    script().answerWithoutSign = true;
    script().lastDocumentCode = -9;
    const Receipt first = addReceipt(QStringLiteral("2"));
    EXPECT_EQ(sell(first), QString());
    flushJournal();
    const QString number =
        column(QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal WHERE receipt_uuid = ?"), {first.uuid}).value(0);
    ASSERT_FALSE(number.isEmpty());
    const int outboxBefore = count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'"));

    script().answerParams = {{"fiscalDocumentNumber", number.toInt()}};
    const Receipt second = addReceipt(QStringLiteral("3"));
    const QString said = sell(second);
    script().answerParams = {};
    flushJournal();
    EXPECT_TRUE(said.contains(QStringLiteral("Проверьте кассу"))) << said.toStdString();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {second.uuid}), 0);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), outboxBefore);
}

TEST_F(FiscalRecord, ARepeatedSaleStoresTheReceiptsRecordAndClearsTheRowsError)
{
    script().failNext = 1;
    const Receipt receipt = addReceipt(QStringLiteral("5"));
    EXPECT_EQ(sell(receipt), QStringLiteral("Ошибка ККТ / "));
    flushJournal();
    const QString row = column(QStringLiteral("SELECT uuid FROM kkt_task WHERE is_completed = 0")).value(0);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);

    reload(env->kktTaskModel);
    JsCallback repeated;
    kkt->repeatTaskByUuid(row, repeated.function);
    ASSERT_TRUE(waitUntil([&] { return repeated.callCount() == 1; }));
    EXPECT_EQ(repeated.last(), QStringList{"false"});
    flushJournal();
    EXPECT_EQ(script().executed, QStringList{"Custom"});
    EXPECT_EQ(column(QStringLiteral("SELECT type || ':' || kkt_doc_number || ':' || kkt_doc_sign || ':' || kkt_total "
                                    "FROM receipt_fiscal WHERE receipt_uuid = ?"),
                     {receipt.uuid}),
              QStringList{QStringLiteral("sell:%1:1234567890:85000").arg(script().made)});
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                                    "COALESCE(error_message, '') FROM kkt_task WHERE uuid = ?"),
                     {row}),
              QStringList{"1:0:"});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    EXPECT_EQ(count(QStringLiteral("kkt_task_receipt")), 0) << "the link to the receipt is spent";
}

} // namespace
