// A sale whose answer tells nothing of what the register did (a reply lost,
// spoiled or cut: IDevice::OutcomeUnknownCode) is never sent again blind: the
// register is asked for its last document first. The document it made is
// stored as the receipt's fiscal record; a sale the register never got is
// sent once more; where the register cannot tell (a document open on it, no
// answer to the question) the receipt is flagged "проверьте кассу" on the
// register card and in the task journal, and it cannot be sold again until a
// person has checked the register.

#include "salefixture.h"


namespace {

class UnknownOutcome : public SaleFixture
{
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
        startRegisters(1);
    }

    static ScriptedRegister::Script& script() { return ScriptedRegister::script(); }
    static int sales() { return int(script().executed.count(QStringLiteral("Sell"))); }

    // A case of its own: an empty queue, journal and record, a register with
    // a plain script, and a new service that learns its counter again.
    void startAfresh()
    {
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        stopServices();
        script() = ScriptedRegister::Script();
        ASSERT_TRUE(restartServices());
    }

    QString reg;
};

TEST_F(UnknownOutcome, TheRegisterIsAskedAndTheSaleEndsOnceAsItsDocumentTells)
{
    const struct
    {
        const char* name;
        int unknown;      // answers lost after the register made the document
        int lost;         // requests lost before the register got them
        bool open;        // a document is open on the register
        int lastDocument; // the question's answer code
        bool fiscalised;
        const char* journal;
    } cases[] = {
        {"reply lost, document made", 1, 0, false, 0, true, "Sell:1:0"},
        {"request lost, never made", 0, 1, false, 0, true, "Sell:0:-16,Sell:1:0"},
        {"a document open on the register", 1, 0, true, 0, false, "Sell:0:-15"},
        {"the register cannot tell", 1, 0, false, -9, false, "Sell:0:-15"},
    };
    int number = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        script().unknownNext = c.unknown;
        script().lostNext = c.lost;
        script().documentOpen = c.open;
        script().lastDocumentCode = c.lastDocument;
        const QString shown = QString::number(number++);
        const Receipt receipt = addReceipt(shown);

        const QString failure = sell(receipt);
        flushJournal();
        EXPECT_EQ(sales(), 1) << "sent twice, or never";
        EXPECT_GE(script().lastDocumentQuestions, 1) << "sent on without asking the register";
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || is_completed || ':' || COALESCE(error_code, 0) "
                                        "FROM kkt_task ORDER BY created_at, rowid"))
                      .join(QLatin1Char(',')),
                  QString::fromLatin1(c.journal));
        if (c.fiscalised) {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_doc_sign || ':' || kkt_total "
                                            "FROM receipt_fiscal WHERE receipt_uuid = ?"),
                             {receipt.uuid}),
                      QStringList{QStringLiteral("%1:1234567890:85000").arg(script().made)});
            EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 1);
            EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
            EXPECT_EQ(checkReceipts(), QString());
            continue;
        }
        // Flagged: the caller, the register card and the task journal say so,
        // the queue keeps it, and the receipt is not sold again.
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Проверьте кассу"))) << failure.toStdString();
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3 AND "
                                                                         "json_extract(context, '$.receipt_uuid') = ?"),
                        {receipt.uuid}),
                  1);
        EXPECT_TRUE(checkReceipts().contains(QStringLiteral("№") + shown)) << checkReceipts().toStdString();
        EXPECT_TRUE(column(QStringLiteral("SELECT error_message FROM kkt_task")).value(0).contains(QStringLiteral("№") + shown));
        const QString again = sell(receipt);
        EXPECT_TRUE(again.startsWith(QStringLiteral("Чек не может быть зарегистрирован"))
                    && again.contains(QStringLiteral("№") + shown))
            << again.toStdString();
        EXPECT_EQ(sales(), 1) << "sold twice";

        // A person checked the register: the flag goes, the journal keeps why,
        // and the receipt may be sold again.
        const QString entry = column(QStringLiteral("SELECT uuid FROM kkt_task_queue")).value(0);
        JsCallback resolved;
        kkt->resolveCheck(entry, QStringLiteral("чека нет на ККТ"), resolved.function);
        ASSERT_TRUE(waitUntil([&] { return resolved.callCount() == 1; }));
        EXPECT_EQ(resolved.last(), QStringList{"false"});
        flushJournal();
        EXPECT_EQ(checkReceipts(), QString());
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
        EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(error_code, 0) || ':' || error_message FROM kkt_task")),
                  QStringList{"-17:Проверено: чека нет на ККТ"});
        script().documentOpen = false;
        script().lastDocumentCode = 0;
        EXPECT_EQ(sell(receipt), QString());
        EXPECT_EQ(sales(), 2);
    }
}

// Two terminals share the register. This terminal's sale never reached it,
// and the other terminal has since sold a receipt of the same total: that
// document is not this sale's outcome. It is flagged, never attached, whether
// the register tells the other receipt's positions (they differ, or they are
// the same and its sale's mark is the other's) or only its type and total.
TEST_F(UnknownOutcome, AnotherTerminalsReceiptOfTheSameTotalIsNeverTaken)
{
    const struct
    {
        const char* name;
        bool tellsPositions;
        bool samePositions; // the other receipt's positions, payments and cashier are this one's
    } cases[] = {
        {"other positions told", true, false},
        {"the same positions told", true, true},
        {"type and total only", false, false},
    };
    int number = 51;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        const Receipt receipt = addReceipt(QString::number(number++));
        // Learns the register's counter first, as any sale (a receipt of the
        // same content).
        ASSERT_EQ(sell(addReceipt(QStringLiteral("50"))), QString());
        script().tellsPositions = c.tellsPositions;
        script().lostNext = 1;
        script().onLost = [same = c.samePositions] {
            // The other terminal's receipt of the same total: the one before
            // sold again there, or one of another position.
            Kkt::LastDocument other = Kkt::LastDocument::fromJson(script().lastMade);
            if (!same)
                other.lines = {{QStringLiteral("Другое блюдо"), 1000, other.total}};
            other.fiscalSign = QStringLiteral("2222222222");
            script().lastMade = other.toJson();
            ++script().made;
        };
        const QString failure = sell(receipt);
        flushJournal();
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Проверьте кассу"))) << failure.toStdString();
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 0);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("kkt_doc_sign = '2222222222'")), 0);
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")), 1);
        EXPECT_EQ(sales(), 1) << "the lost sale was sent again";
    }
}

} // namespace
