#include "migrationfixture.h"
#include "scopedconnection.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The program of tests/migrations/helper, started on a store of its own.
class UpgradeProgram
{
public:
    explicit UpgradeProgram(const QString& dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~UpgradeProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // The store the program opens: the application's data folder + "point.db".
    static QString storeIn(const QString& dataHome)
    {
        return dataHome + QStringLiteral("/Velmora/Velmora Kitchen/point.db");
    }

    void start(const QString& point, bool hold)
    {
        QStringList arguments{point};
        if (hold)
            arguments << QStringLiteral("hold");
        m_process.start(QStringLiteral(VL_MIGRATION_HELPER), arguments);
        ASSERT_TRUE(m_process.waitForStarted(30000)) << m_process.errorString().toStdString();
    }

    // Reads what the program writes until a line equals `line` (true) or the
    // program ends (false). The time-out is only a safety net.
    bool waitFor(const QString& line)
    {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString text = QString::fromUtf8(m_process.readLine()).trimmed();
                m_output << text;
                if (text == line)
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            if (!m_process.waitForReadyRead(60000) && m_process.state() != QProcess::NotRunning)
                return false;
        }
    }

    void kill()
    {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished(30000);
    }

    QStringList output() const { return m_output; }

private:
    QProcess m_process;
    QStringList m_output;
};

} // namespace

// The program is killed (SIGKILL) while it upgrades a store; the store is
// intact at that moment, holds the steps committed before the kill and none
// of the interrupted one, and the next start upgrades it fully with every row.
TEST_F(MigrationTest, AnUpgradeKilledAtAnyPointIsCompletedByTheNextStart)
{
    struct Case {
        int version;
        const char* point; // a log line the program reports
        bool hold;         // the program waits there (inside the step's transaction)
        int recorded;      // steps recorded when it is killed there (-1: not known)
    };
    const QList<Case> cases = {
        {9, "UpdatedBySyncMigration:up end", true, 9},   // the outbox rebuilt, not committed
        {15, "KktTaskMigration:up end", true, 15},       // the task table rebuilt, not committed
        {33, "BookingTableMigration:up end", true, 33},  // `order` rebuilt, not committed
        {33, "op=reconcile msg=rebuilt", true, 40},      // tables being brought to the new layout
        {1, "WarehouseMigration:up start", false, -1},   // killed wherever it got to
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string what = std::to_string(c.version) + " at " + c.point;
        const QString dataHome = path(QStringLiteral("case-%1").arg(i));
        const QString store = UpgradeProgram::storeIn(dataHome);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(store).absolutePath()));
        const auto inserted = buildStore(store, c.version);

        {
            UpgradeProgram program(dataHome);
            program.start(QString::fromLatin1(c.point), c.hold);
            ASSERT_TRUE(program.waitFor(QStringLiteral("POINT"))) << what << "\n"
                                                                  << program.output().join('\n').toStdString();
            program.kill();
        }
        EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")}) << what;
        if (c.recorded >= 0) {
            // Exactly the committed steps: a store built to that step.
            const QString reference = path(QStringLiteral("reference-%1.db").arg(i));
            buildStore(reference, c.version);
            {
                ScopedConnection db(reference);
                applySteps(db.db(), c.version + 1, c.recorded);
            }
            expectSameStore(snapshot(store), snapshot(reference), QString::fromStdString(what));
        }

        UpgradeProgram again(dataHome);
        again.start(QString(), false);
        ASSERT_TRUE(again.waitFor(QStringLiteral("DONE"))) << what << "\n" << again.output().join('\n').toStdString();
        EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")}) << what;
        expectSameStore(snapshot(store), expectedStore(inserted, c.version), QString::fromStdString(what));
    }
}
