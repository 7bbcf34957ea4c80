// A terminal cut down to its fiscal register service, for the test of a kill
// in the middle of queued fiscal tasks. It is started twice on one store:
//
//   fiscalhelper --store <point.db> --memory <file> queue
//     makes the store and one register (the scripted test register, whose
//     "fiscal memory" is the file), queues three cash deposits of 101, 102
//     and 103: the register registers the first and answers it, registers the
//     second and never answers it, and the third waits in the queue. Once the
//     store says so (first completed, second handed over, third queued), it
//     prints "POINT" and waits to be killed.
//
//   fiscalhelper --store <point.db> --memory <file> recover
//     starts the service on the same store and prints "DONE" once the queue
//     of fiscal tasks is empty, then ends.

#include "appcore/appenv.h"
#include "devices/kkt/tasks/cashintask.h"
#include "scriptedregister.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/service.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QThreadPool>

#include <cstdio>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QVariant scalar(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (query.exec(sql) && query.next())
        return query.value(0);
    return {};
}

bool waitFor(const std::function<bool()>& condition, int safetyMs = 30000)
{
    QDeadlineTimer deadline(safetyMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void exec(const QString& sql)
{
    QSqlQuery(QSqlDatabase::database()).exec(sql);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString store = args.value(args.indexOf(QStringLiteral("--store")) + 1);
    const QString memory = args.value(args.indexOf(QStringLiteral("--memory")) + 1);
    const bool queue = args.last() == QLatin1String("queue");

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setHostName(QStringLiteral("velmora"));
    db.setDatabaseName(store);
    DbConnectionManager::instance()->setDatabaseSettings(db);
    if (!DbConnectionManager::openConfigured(db))
        return 2;

    ScriptedRegister::registerDriver(QStringLiteral("rr_electro"));
    ScriptedRegister::script().memoryFile = memory;
    if (queue) {
        if (!CumulativeMigration().up(db))
            return 3;
        exec(QStringLiteral("INSERT INTO legal_entity (id, uuid, name) VALUES (1, 'le-1', 'ООО Кухня')"));
        exec(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, inn) VALUES (7, 'Пётр', 'Иванов', '770000000001')"));
        exec(QStringLiteral("INSERT INTO kkt (uuid, name, type, data, legal_entity_id, created_at, updated_at, not_sent_count)"
                            " VALUES ('reg-1', 'Касса', 'rr_electro', '{}', 1, 1, 1, 0)"));
    }

    AppEnv env;
    env.legalEntityModel.update(QString()).waitForFinished();
    env.userModel.update(QString()).waitForFinished();
    waitFor([&] { return env.legalEntityModel.rowCount() == 1; });
    env.currentUser.setValue(env.userModel.getById(7));
    Kkt::Service service(&env);
    service.run();
    if (!waitFor([&] { return service.deviceCount() == 1; }))
        return 4;

    if (!queue) {
        const bool done = waitFor([] {
            return scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")).toInt() == 0
                   && scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE completed_at IS NULL")).toInt() == 0;
        });
        say(done ? "DONE" : "TIMEOUT");
        // The outcomes are stored; what follows them in each task's chain (the
        // writer's last steps, the continuations queued on this thread, such
        // as the end of the recovery) runs before the application object goes,
        // one hop between the writer and this thread per round.
        for (int round = 0; round < 20; ++round) {
            service.journalWriter()->flush();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // Nothing may still run when the application object goes.
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        return done ? 0 : 5;
    }

    ScriptedRegister::script().hold = true;
    int held = 0;
    ScriptedRegister::script().onHeld = [&held](const QSharedPointer<Kkt::ITask>&) { ++held; };
    const auto deposit = [&](int sum) {
        service.exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(sum, QStringLiteral("Иванов"),
                                                                                     QStringLiteral("770000000001")));
    };
    deposit(101);
    if (!waitFor([&] { return held == 1; }))
        return 6;
    // The second: registered, and its answer never comes.
    ScriptedRegister::script().registerThenHold = true;
    deposit(102);
    deposit(103);
    ScriptedRegister* reg = ScriptedRegister::script().instances.value(0);
    reg->release();
    const bool ready = waitFor([&] {
        QFile file(memory);
        const int registered = file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
        return registered == 2 && scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE is_completed = 1")).toInt() == 1
               && scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 1")).toInt() == 1
               && scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 0")).toInt() == 1;
    });
    if (!ready)
        return 7;
    say("POINT");
    waitFor([] { return false; }, 600000);
    return 8;
}
