#include "repostore.h"

#include "exceptions/dbexception.h"
#include "logcapture.h"
#include "repos/rotationrepo.h"

#include <functional>

namespace {

// Unix seconds `days` days before now, as SQL; the edges are a minute off the
// two-day cut-off.
QString ago(double days)
{
    return QStringLiteral("(CAST(strftime('%s','now') AS INTEGER) - %1)").arg(qint64(days * 86400));
}
const double JustOver = 2 + 60.0 / 86400;
const double JustUnder = 2 - 60.0 / 86400;

// A receipt's fiscal record held on this terminal until a person checks the
// register, as a sale's outcome keeps it: the record without an outbox row,
// named in the answer of its task's row in the fiscal queue, which waits for
// the check (state 4). Settled, the row is gone.
QStringList heldRecord(const char* task, const char* record, const char* receipt, const QString& created)
{
    return {QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, type, kkt_doc_number, kkt_doc_sign,"
                           " created_at, updated_at) VALUES ('%1', %2, 'sell', 41, '0934137851', %3, %3)")
                .arg(QLatin1String(record),
                     receipt ? QStringLiteral("'%1'").arg(QLatin1String(receipt)) : QStringLiteral("NULL"), created),
            QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, journal_uuid, answer,"
                           " created_at, updated_at, doc_before) VALUES ('%1', 'k', '{\"type\":\"sell\"}',"
                           " '{\"receipt_uuid\":\"%2\"}', 4, 'j-%1',"
                           " '{\"check\":\"Проверьте ККТ: документ №41\",\"held\":[\"%3\"]}', %4, %4, 41)")
                .arg(QLatin1String(task), QLatin1String(receipt ? receipt : ""), QLatin1String(record), created)};
}

// What the store may hold beside held records: a queue row whose answer is
// not JSON, a row waiting for a check of a task whose outcome is unknown
// (no held record: the same name there is not one), and a manual receipt's
// held record (no receipt uuid), with a change of it not sent yet. None of
// them keeps a receipt (nor, the manual record, every receipt).
QStringList otherQueueRows()
{
    return QStringList{QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, state, answer, created_at)"
                                      " VALUES ('q-broken', 'k', '{}', 4, '{\"held\":[', 1),"
                                      " ('q-unknown', 'k', '{}', 3, '{\"held\":[\"f-unknown\"]}', 1)"),
                       QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, created_at)"
                                      " VALUES ('f-unknown', 'orphan-old', 1)"),
                       QStringLiteral("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync)"
                                      " VALUES ('s-manual', 'f-manual', 'receipt_fiscal', '{}', 0)")}
           + heldRecord("q-manual", "f-manual", nullptr, ago(30));
}

struct RotationCase
{
    const char* name;
    QString table;
    QStringList setup;
    std::function<QFuture<void>()> rotate;
    QStringList kept; // what stays of `table`, by uuid (for tap: id)
};

void PrintTo(const RotationCase& rotation, std::ostream* out)
{
    *out << rotation.name;
}

QList<RotationCase> rotationCases()
{
    const QString shifts = QStringLiteral("INSERT INTO shift (uuid, type, number, created_at, closed_at) VALUES"
                                          " ('s-old', 'general', 1, 0, %1), ('s-new', 'general', 2, 0, %2),"
                                          " ('s-open', 'general', 3, 0, NULL)")
                               .arg(ago(3), ago(1));
    // order rows: uuid, shift, number, created, closed, deleted
    const auto order = [](const char* uuid, const char* shift, const char* number, const QString& created,
                          const QString& closed, const QString& deleted) {
        return QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, created_at, closed_at, deleted_at, status)"
                              " VALUES ('%1', '%2', %3, %4, %5, %6, NULL)")
            .arg(QLatin1String(uuid), QLatin1String(shift), QLatin1String(number), created, closed, deleted);
    };
    const QString null = QStringLiteral("NULL");

    return {
        {"orders",
         QStringLiteral("order"),
         QStringList{shifts,
          order("closed-old", "s-old", "'1'", ago(10), ago(JustOver), null),
          order("closed-edge", "s-old", "'2'", ago(10), ago(JustUnder), null),
          order("closed-unnumbered", "s-old", "NULL", ago(9), ago(3), null),
          order("still-open", "s-old", "'3'", ago(8), null, null),
          order("shift-closed-yesterday", "s-new", "'4'", ago(7), ago(3), null),
          order("shift-open", "s-open", "'5'", ago(7), ago(3), null),
          order("deleted-old", "s-open", "'6'", ago(JustOver), null, ago(1)),
          order("deleted-young", "s-open", "'7'", ago(JustUnder), null, ago(1)),
          // the newest numbered live order stays even in a long closed shift
          order("newest-numbered", "s-old", "'8'", ago(3.5), ago(3), null),
          // an order stays while its receipt has a held fiscal record (the
          // receipt would go after it); a settled one goes
          order("of-held", "s-old", "NULL", ago(9), ago(3), null),
          order("of-settled", "s-old", "NULL", ago(9), ago(3), null),
          QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, created_at) VALUES"
                         " ('r-held', 's-old', 'of-held', %1), ('r-settled', 's-old', 'of-settled', %1)")
              .arg(ago(9))}
             + heldRecord("q-held", "f-held", "r-held", ago(9))
             + QStringList{QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid)"
                                          " VALUES ('f-settled', 'r-settled')")}
             + otherQueueRows(),
         [] { return RotationRepo::removeOldOrders(2); },
         {"closed-edge", "deleted-young", "newest-numbered", "of-held", "shift-closed-yesterday", "shift-open",
          "still-open"}},

        // A receipt whose order has not arrived yet stays; it goes once it is
        // older than the day count.
        {"receipts",
         QStringLiteral("receipt"),
         QStringList{QStringLiteral("INSERT INTO `order` (uuid) VALUES ('o')"),
          QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, created_at, deleted_at) VALUES"
                         " ('orphan-old', 's', 'missing', %1, NULL), ('orphan-young', 's', 'missing', %2, NULL),"
                         " ('orphan-undated', 's', 'missing', NULL, NULL),"
                         " ('deleted-old', 's', 'o', %1, 1), ('deleted-young', 's', 'o', %2, 1),"
                         " ('live-old', 's', 'o', %3, NULL),"
                         " ('held-orphan', 's', 'missing', %3, NULL), ('held-deleted', 's', 'o', %3, 1),"
                         " ('settled-orphan', 's', 'missing', %3, NULL)")
              .arg(ago(JustOver), ago(JustUnder), ago(30))}
             // a held record keeps its receipt whatever its age; once a
             // person settled it (the record sent), the receipt goes
             + heldRecord("q-orphan", "f-orphan", "held-orphan", ago(30))
             + heldRecord("q-deleted", "f-deleted", "held-deleted", ago(30))
             + QStringList{QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid)"
                                          " VALUES ('f-settled', 'settled-orphan')"),
                           QStringLiteral("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync)"
                                          " VALUES ('s-settled', 'f-settled', 'receipt_fiscal', '{}', 1)")}
             + otherQueueRows(),
         [] { return RotationRepo::removeOldReceipts(2); },
         {"deleted-young", "held-deleted", "held-orphan", "live-old", "orphan-undated", "orphan-young"}},

        {"receipt items",
         QStringLiteral("receipt_item"),
         QStringList{QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid) VALUES ('r', 's', 'o')"),
          QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, created_at, deleted_at) VALUES"
                         " ('orphan-old', 'missing', %1, NULL), ('orphan-young', 'missing', %2, NULL),"
                         " ('deleted-old', 'r', %3, %1), ('deleted-young', 'r', %3, %2), ('live', 'r', %3, NULL),"
                         " ('of-held', 'held', %3, NULL), ('deleted-of-held', 'held', %3, %1)")
              .arg(ago(JustOver), ago(JustUnder), ago(30))}
             // the items of a receipt with a held record stay with it
             + heldRecord("q-held", "f-held", "held", ago(30)) + otherQueueRows(),
         [] { return RotationRepo::removeOldReceiptItems(2); },
         {"deleted-of-held", "deleted-young", "live", "of-held", "orphan-young"}},

        {"receipt payments",
         QStringLiteral("receipt_payment"),
         QStringList{QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid) VALUES ('r', 's', 'o')"),
          QStringLiteral("INSERT INTO receipt_payment (uuid, payment_type_id, receipt_uuid, created_at) VALUES"
                         " ('orphan-old', 1, 'missing', %1), ('orphan-young', 1, 'missing', %2), ('live', 1, 'r', %3),"
                         " ('of-held', 1, 'held', %3)")
              .arg(ago(JustOver), ago(JustUnder), ago(30))}
             + heldRecord("q-held", "f-held", "held", ago(30)) + otherQueueRows(),
         [] { return RotationRepo::removeOldReceiptPayments(2); },
         {"live", "of-held", "orphan-young"}},

        // Fiscal records of manual receipts have no receipt uuid: they stay,
        // also while the receipt table is empty.
        {"receipt fiscals",
         QStringLiteral("receipt_fiscal"),
         QStringList{QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, receipt_manual_uuid, created_at) VALUES"
                         " ('manual', NULL, 'm', %1), ('manual-empty', '', 'm', %1),"
                         " ('orphan-old', 'missing', NULL, %2), ('orphan-young', 'missing', NULL, %3)")
              .arg(ago(30), ago(JustOver), ago(JustUnder))}
             // a held record stays, and a record beside it of its receipt
             + heldRecord("q-held", "held", "missing-held", ago(30))
             + QStringList{QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, created_at)"
                                          " VALUES ('beside-held', 'missing-held', %1)")
                               .arg(ago(30))}
             + otherQueueRows(),
         [] { return RotationRepo::removeOldReceiptFiscals(2); },
         {"beside-held", "f-manual", "held", "manual", "manual-empty", "orphan-young"}},

        {"shift transactions",
         QStringLiteral("shift_transaction"),
         {shifts,
          QStringLiteral("INSERT INTO shift_transaction (uuid, shift_uuid, type, amount, created_at, deleted_at) VALUES"
                         " ('deleted-new', 's-open', 't', 1, %1, %1), ('orphan-old', 'missing', 't', 1, %2, NULL),"
                         " ('orphan-young', 'missing', 't', 1, %1, NULL), ('live', 's-old', 't', 1, %3, NULL)")
              .arg(ago(JustUnder), ago(JustOver), ago(30))},
         [] { return RotationRepo::removeOldShiftTransactions(2); },
         {"live", "orphan-young"}},

        {"shift amounts",
         QStringLiteral("shift_amount"),
         {QStringLiteral("INSERT INTO shift_amount (uuid, type, amount, created_at, deleted_at) VALUES"
                         " ('deleted-old', 't', 1, %1, 1), ('deleted-young', 't', 1, %2, 1), ('live-old', 't', 1, %3, NULL)")
              .arg(ago(JustOver), ago(JustUnder), ago(30))},
         [] { return RotationRepo::removeOldShiftAmounts(2); },
         {"deleted-young", "live-old"}},

        // Texts: created more than 7 days ago goes, deleted more than the day
        // count ago goes; a date text never counts as old.
        {"manual receipts",
         QStringLiteral("receipt_manual"),
         {QStringLiteral("INSERT INTO receipt_manual (uuid, created_at, deleted_at) VALUES"
                         " ('created-8d', %1, NULL), ('created-6d', %2, NULL), ('deleted-3d', %2, %3),"
                         " ('deleted-1d', %2, %4), ('date-text', '2020-01-01T00:00:00', NULL)")
              .arg(ago(8), ago(6), ago(3), ago(1))},
         [] { return RotationRepo::removeOldReceiptManuals(2); },
         {"created-6d", "date-text", "deleted-1d"}},

        {"manual receipt items",
         QStringLiteral("receipt_manual_item"),
         {QStringLiteral("INSERT INTO receipt_manual_item (uuid, created_at, deleted_at) VALUES"
                         " ('created-8d', %1, NULL), ('created-6d', %2, NULL), ('deleted-3d', %2, %3)")
              .arg(ago(8), ago(6), ago(3))},
         [] { return RotationRepo::removeOldReceiptManualItems(2); },
         {"created-6d"}},

        {"keg actions",
         QStringLiteral("keg_action"),
         {QStringLiteral("INSERT INTO keg (uuid, deleted_at) VALUES ('keg', NULL), ('keg-deleted', 5)"),
          QStringLiteral("INSERT INTO keg_action (uuid, keg_uuid, type, created_at, deleted_at) VALUES"
                         " ('of-deleted-keg', 'keg-deleted', 't', %2, NULL), ('orphan-old', 'missing', 't', %1, NULL),"
                         " ('orphan-young', 'missing', 't', %2, NULL), ('deleted-old', 'keg', 't', %3, %1),"
                         " ('deleted-young', 'keg', 't', %3, %2), ('live', 'keg', 't', %3, NULL)")
              .arg(ago(JustOver), ago(JustUnder), ago(30))},
         [] { return RotationRepo::removeOldKegActions(2); },
         {"deleted-young", "live", "orphan-young"}},

        {"kegs",
         QStringLiteral("keg"),
         {QStringLiteral("INSERT INTO keg (uuid, deleted_at) VALUES ('deleted-now', %1), ('live', NULL)").arg(ago(0))},
         [] { return RotationRepo::removeOldKegs(); },
         {"live"}},

        {"taps",
         QStringLiteral("tap"),
         {QStringLiteral("INSERT INTO tap (id, name, deleted_at) VALUES (1, 'a', %1), (2, 'b', NULL)").arg(ago(0))},
         [] { return RotationRepo::removeOldTaps(); },
         {"2"}},

        {"clients",
         QStringLiteral("client"),
         {QStringLiteral("INSERT INTO client (uuid, is_active, is_male, deleted_at) VALUES"
                         " ('deleted-unused', 1, 0, 1), ('deleted-named', 1, 0, 1), ('live', 1, 0, NULL)"),
          QStringLiteral("INSERT INTO `order` (uuid, client_uuid) VALUES ('o', 'deleted-named'), ('o2', NULL)")},
         [] { return RotationRepo::removeOldClients(); },
         {"deleted-named", "live"}},
    };
}

class RotationRepoTest : public RepoStore, public ::testing::WithParamInterface<RotationCase>
{
};

} // namespace

TEST_P(RotationRepoTest, KeepsAndRemovesAtTheAgeEdges)
{
    const RotationCase& rotation = GetParam();
    for (const QString& sql : rotation.setup)
        exec(sql);
    LogCapture log;
    QFuture<void> done = onWorker([&] {
        QFuture<void> future = rotation.rotate();
        EXPECT_TRUE(future.isFinished()); // off the GUI thread it ran at once
        return future;
    });
    EXPECT_NO_THROW(done.waitForFinished());
    EXPECT_TRUE(log.matching(QStringLiteral("[REPO][ROTATION]")).isEmpty());

    QStringList kept = rotation.kept;
    kept.sort();
    const QString key = rotation.table == QLatin1String("tap") ? QStringLiteral("id") : QStringLiteral("uuid");
    EXPECT_EQ(column(rotation.table, key), kept);
}

INSTANTIATE_TEST_SUITE_P(Tables, RotationRepoTest, ::testing::ValuesIn(rotationCases()),
                         [](const ::testing::TestParamInfo<RotationCase>& info) {
                             QString name = QLatin1String(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

class RotationFailureTest : public RepoStore
{
};

// Operations with a handler log the failure and let the pass go on; the keg,
// tap and keg-action operations leave it in the future.
TEST_F(RotationFailureTest, HandledFailuresAreLoggedOthersTravel)
{
    exec(QStringLiteral("DROP TABLE receipt"));
    exec(QStringLiteral("DROP TABLE keg"));
    LogCapture log;
    QFuture<void> handled = RotationRepo::removeOldReceipts(2);
    waitFor(handled);
    EXPECT_NO_THROW(handled.waitForFinished());
    const QList<LogCapture::Line> lines = log.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().message.startsWith(
        QStringLiteral("[REPO][ROTATION] op=removeOldReceipts status=error msg=\"")))
        << lines.first().message.toStdString();
    EXPECT_TRUE(lines.first().message.contains(QStringLiteral(" desc=\"")));
    EXPECT_EQ(lines.first().level, 3);
    EXPECT_EQ(lines.first().function, QStringLiteral("operator()"));

    QFuture<void> travels = RotationRepo::removeOldKegs();
    waitFor(travels);
    EXPECT_THROW(travels.waitForFinished(), DBException);
    EXPECT_EQ(log.lines().size(), 1);
}

// One pass in the service's order: the children of removed parents go in the
// same pass once they are old. A receipt with a held fiscal record stays with
// its order and all of its rows until a person settled the record, and then
// goes as the others do.
TEST_F(RotationFailureTest, PassRemovesChildrenOfRemovedOrders)
{
    exec(QStringLiteral("INSERT INTO shift (uuid, type, number, created_at, closed_at) VALUES ('s', 'general', 1, 0, %1)")
             .arg(ago(5)));
    exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, created_at, closed_at) VALUES"
                        " ('old', 's', '1', %1, %2), ('newest', 's', '2', %2, %2), ('of-held', 's', '0', %1, %2)")
             .arg(ago(6), ago(5)));
    exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, created_at) VALUES"
                        " ('r-old', 's', 'old', %1), ('r-new', 's', 'newest', %1), ('r-held', 's', 'of-held', %1)")
             .arg(ago(6)));
    exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, created_at) VALUES"
                        " ('i-old', 'r-old', %1), ('i-held', 'r-held', %1)")
             .arg(ago(6)));
    exec(QStringLiteral("INSERT INTO receipt_payment (uuid, payment_type_id, receipt_uuid, created_at) VALUES"
                        " ('p-old', 1, 'r-old', %1), ('p-held', 1, 'r-held', %1)")
             .arg(ago(6)));
    exec(QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid, created_at) VALUES ('f-old', 'r-old', %1)")
             .arg(ago(6)));
    for (const QString& sql : heldRecord("q-held", "f-held", "r-held", ago(6)))
        exec(sql);
    const auto pass = [this] {
        onWorkerVoid([] {
            RotationRepo::removeOldOrders(2).waitForFinished();
            RotationRepo::removeOldReceipts(2).waitForFinished();
            RotationRepo::removeOldReceiptItems(2).waitForFinished();
            RotationRepo::removeOldReceiptPayments(2).waitForFinished();
            RotationRepo::removeOldReceiptFiscals(2).waitForFinished();
        });
    };
    const auto rows = [this] {
        return column(QStringLiteral("receipt_item")) + column(QStringLiteral("receipt_payment")) +
               column(QStringLiteral("receipt_fiscal"));
    };
    pass();
    EXPECT_EQ(column(QStringLiteral("order")), (QStringList{"newest", "of-held"}));
    EXPECT_EQ(column(QStringLiteral("receipt")), (QStringList{"r-held", "r-new"}));
    EXPECT_EQ(rows(), (QStringList{"i-held", "p-held", "f-held"}));

    // Settled: the person found the document on the register, the record
    // went out with its outbox row and was sent.
    exec(QStringLiteral("DELETE FROM kkt_task_queue WHERE uuid = 'q-held'"));
    exec(QStringLiteral("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync) VALUES"
                        " ('s-held', 'f-held', 'receipt_fiscal', '{}', 1)"));
    pass();
    EXPECT_EQ(column(QStringLiteral("order")), QStringList{QStringLiteral("newest")});
    EXPECT_EQ(column(QStringLiteral("receipt")), QStringList{QStringLiteral("r-new")});
    EXPECT_EQ(rows(), QStringList());
}
