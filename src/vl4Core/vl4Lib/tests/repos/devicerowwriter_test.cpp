#include "repostore.h"

#include "repos/devicerowwriter.h"
#include "services/kkt/synckktdevice.h"

namespace {

class DeviceRowWriterTest : public RepoStore
{
protected:
    static Kkt::SyncKktDevice registerRow(const QString& name, qint64 deletedAt)
    {
        Kkt::SyncKktDevice record;
        record.uuid = QStringLiteral("kkt-1");
        record.row.uuid = record.uuid;
        record.row.name = name;
        record.row.type = QStringLiteral("orbek");
        record.row.deletedAt = deletedAt;
        return record;
    }
};

} // namespace

// Each write carries the whole row as it was when asked for. Writes that all
// wait for the store at once still end in the order they were asked for, so
// the row ends as the last one asked for (a removal is never undone by an
// earlier change that was slower); a write that fails fails only its own
// future, and the ones behind it still run.
TEST_F(DeviceRowWriterTest, WritesOfARowEndInTheOrderTheyWereAskedFor)
{
    exec(QStringLiteral("CREATE TRIGGER refuse_name BEFORE UPDATE ON kkt WHEN NEW.name = 'отказ' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QFuture<QList<Sync>> first =
        DeviceRowWriter::write(nullptr, registerRow(QStringLiteral("Касса"), 0), DeviceRowWriter::Mode::Insert);
    waitFor(first);
    ASSERT_NO_THROW(first.waitForFinished());

    // Another connection takes the store's write lock, as another thread of
    // the program would, until the writes are all asked for.
    TempStore::WriteHold hold(store);
    ASSERT_TRUE(hold.held());
    constexpr int Writes = 12;
    constexpr int Refused = 6;
    QList<QFuture<QList<Sync>>> writes;
    for (int n = 1; n <= Writes; ++n) {
        const QString name = n == Refused ? QStringLiteral("отказ") : QStringLiteral("Касса %1").arg(n);
        writes << DeviceRowWriter::write(nullptr, registerRow(name, n), DeviceRowWriter::Mode::Update);
    }
    hold.release();

    for (int n = 1; n <= Writes; ++n) {
        waitFor(writes[n - 1]);
        if (n == Refused)
            EXPECT_ANY_THROW(writes[n - 1].waitForFinished()) << "write " << n;
        else
            EXPECT_NO_THROW(writes[n - 1].waitForFinished()) << "write " << n;
    }
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT name FROM kkt WHERE uuid = 'kkt-1'")).toString(),
              QStringLiteral("Касса %1").arg(Writes));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT deleted_at FROM kkt WHERE uuid = 'kkt-1'")).toLongLong(), Writes);
}
