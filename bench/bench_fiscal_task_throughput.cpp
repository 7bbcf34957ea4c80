// fiscal-task-throughput and fiscal-task-cpu: 1,000 sale tasks through the
// fiscal register service (Kkt::Service::exec: the durable queue of fiscal
// tasks, the dispatch gate, the task journal and its outbox rows, all written
// before the last answer counts), to the mock register, beside floors of the
// same tasks handed straight to a mock register of its own (IDevice::addTask)
// in the same run. Both registers run their work timer without a pause; the
// sides run in turn nine times, and each ratio is the median of the nine
// rounds' ratios.
//
// What the service side pays per sale: the queue row committed before the
// register gets the task, the "sent" mark written to the file of marks before
// its driver does (and committed to the queue row later), the journal row
// and its outbox row, and the queue row's removal, all on the disk
// (synchronous=FULL) before they count; its writer takes what waits in one
// transaction, so that a burst of sales costs few commits.
//
// fiscal-task-throughput's floor pays the same durable writes on one thread:
// as each answer comes, the sale's queue row (the service's own text of the
// task), its sent mark and journal link, a copy of the journal row and the
// outbox row the service wrote for a sale, and the queue row's removal, on a
// connection with synchronous=FULL, committed as often per sale as the
// service's writer committed in the run before. Its figure is wall time.
//
// fiscal-task-cpu is processor time per sale of every thread of the program
// (the service's writer, its preparing thread, the GUI thread that runs the
// registers and the dispatch) during the service's runs, beside that of the
// register alone (the floor that writes nothing): on a machine with few
// cores, that sum is what bounds the service's wall time.
//
//   BENCH fiscal-task-throughput: <v> ms floor <v> ms ratio <r> goal <= 1
//   BENCH fiscal-task-cpu: <v> us floor <v> us ratio <r> goal <= 2

#include "benchcpu.h"
#include "benchfixture.h"
#include "benchfiscal.h"

#include "appcore/appenv.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "firstmakertaskjson.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/selltask.h"
#include "services/kkt/service.h"
#include "services/kkt/taskcodec.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const int Tasks = bench::benchSize("fiscal-task-throughput", 1000); // sales per run
constexpr int Runs = 9;

using bench::fail;
using bench::scalar;
using bench::waitFor;

// A sale of two portions of borscht and one tea, paid in cash.
QSharedPointer<Kkt::ITask> sale()
{
    auto task = bench::borschtAndTeaSale();
    task->print = false;
    return task;
}

// The milliseconds until every one of `Tasks` sales has its answer; a
// refused sale ends the program.
template <class Send>
double run(Send send, const std::function<void()>& settle = {})
{
    QList<QSharedPointer<Kkt::ITask>> tasks;
    for (int i = 0; i < Tasks; ++i)
        tasks << sale();
    QElapsedTimer timer;
    timer.start();
    int answered = 0;
    for (const QSharedPointer<Kkt::ITask>& task : tasks)
        send(task, [&answered](bool ok, const QString& error) {
            if (!ok)
                fail("a sale failed: " + error.toStdString());
            ++answered;
        });
    waitFor([&] { return answered == Tasks; }, "the answers");
    if (settle)
        settle();
    return timer.nsecsElapsed() / 1e6;
}

// The floor's durable writes: per sale the rows the service writes for one,
// on a connection of its own with synchronous=FULL, `commits` commits per
// `Tasks` sales spread evenly (at most one per sale).
class DurableRows
{
public:
    DurableRows(const QString& store, const QString& taskText)
        : m_floor(m_api, store),
          m_taskText(taskText),
          // The service's journal row of a sale and its outbox row, as written.
          m_journal(QStringLiteral("kkt_task"),
                    QStringLiteral("SELECT * FROM kkt_task WHERE kkt_uuid = 'reg-1' AND name = 'Sell' "
                                   "AND is_completed = 1 LIMIT 1")),
          m_outbox(QStringLiteral("sync"),
                   QStringLiteral("SELECT * FROM sync WHERE entity_uuid = (SELECT uuid FROM kkt_task "
                                  "WHERE kkt_uuid = 'reg-1' AND name = 'Sell' AND is_completed = 1 LIMIT 1)"),
                   {QStringLiteral("id")})
    {
        if (m_api.exec(m_floor.handle(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("floor: ") + m_api.errmsg(m_floor.handle()));
        m_journal.set(QStringLiteral("kkt_uuid"), QStringLiteral("reg-floor"));
    }

    // Starts a run that commits `commits` times in all.
    void start(qint64 commits)
    {
        m_commits = std::max<qint64>(1, commits);
        m_sold = 0;
        m_waiting.clear();
    }

    // The writes of one more answered sale, committed when its share of the
    // commits has come.
    void sale()
    {
        const QString entry = bench::newUuid();
        const QString journal = bench::newUuid();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_waiting.push_back({QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, "
                                            "created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                             {entry, QStringLiteral("reg-floor"), m_taskText, QStringLiteral("{}"), now, now}});
        m_waiting.push_back({QStringLiteral("UPDATE kkt_task_queue SET state = 1, doc_before = ?, updated_at = ? "
                                            "WHERE uuid = ?"),
                             {qint64(m_sold), now, entry}});
        m_waiting.push_back(
            {QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"), {journal, entry}});
        m_journal.set(QStringLiteral("uuid"), journal);
        m_waiting.push_back(m_journal.write());
        m_outbox.set(QStringLiteral("uuid"), bench::newUuid());
        m_outbox.set(QStringLiteral("entity_uuid"), journal);
        m_waiting.push_back(m_outbox.write());
        m_waiting.push_back({QStringLiteral("DELETE FROM kkt_task_queue WHERE uuid = ?"), {entry}});
        ++m_sold;
        if (m_sold * m_commits / Tasks > (m_sold - 1) * m_commits / Tasks)
            commit();
    }

    // Commits what is left of the run.
    void finish()
    {
        if (!m_waiting.empty())
            commit();
    }

private:
    void commit()
    {
        m_floor.run(m_waiting);
        m_waiting.clear();
    }

    bench::Sqlite m_api;
    bench::Floor m_floor;
    QString m_taskText;
    bench::RowCopy m_journal;
    bench::RowCopy m_outbox;
    std::vector<bench::Write> m_waiting;
    qint64 m_commits = 1;
    qint64 m_sold = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    logLevelCheck.store(&bench::noLogLevel);
    logMessageHook.store(&bench::quietLog);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(std::string("no temporary folder"));

    bench::makeFiscalStore(dir.filePath(QStringLiteral("point.db")), QStringLiteral("orbek"),
                           QStringLiteral("{\"is_mock\": true}"));

    const auto converter = FirstMakerTaskJson::install();
    {
        AppEnv env;
        env.useMockMode.setValue(true);
        bench::signInCashier(env);

        Kkt::Service service(&env);
        Kkt::IDevice* listed = bench::startWithOneRegister(service);
        listed->setWorkInterval(0);
        waitFor([&] { return !listed->isInfoUpdateRunning() && listed->isIdle(); }, "the register's information");

        // The floor's register: the same settings, no service around it.
        Mock::KktDevice direct(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("reg-floor")},
                                           {QStringLiteral("name"), QStringLiteral("Касса")},
                                           {QStringLiteral("type"), QStringLiteral("orbek")}});
        direct.setWorkInterval(0);
        waitFor([&] { return !direct.isInfoUpdateRunning() && direct.isIdle(); }, "the floor register");

        const auto viaService = [&](const QSharedPointer<Kkt::ITask>& task, auto done) {
            service.exec(QStringLiteral("le-1"), task)
                .then(&app, [done](const QJsonObject&) { done(true, QString()); })
                .onFailed(&app, [done](const QException& error) {
                    done(false, QString::fromUtf8(error.what()));
                });
        };
        const auto straight = [&](const QSharedPointer<Kkt::ITask>& task, auto done) {
            direct.addTask(task, false).then(&app, [done](const Kkt::IDevice::PromiseAnswer& answer) {
                done(answer.errorCode == 0, answer.error);
            });
        };
        // Every journal row and outbox row written, the queue of fiscal tasks empty.
        const auto written = [&] {
            service.journalWriter()->flush();
            waitFor([] { return scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")) == 0; },
                    "the queue of fiscal tasks");
        };

        // A warm-up round of each: the service's run leaves the journal and
        // outbox rows the durable floor copies.
        Kkt::JournalWriter* writer = service.journalWriter();
        quint64 commitsBefore = writer->commits();
        run(viaService, written);
        qint64 serviceCommits = qint64(writer->commits() - commitsBefore);
        DurableRows durable(dir.filePath(QStringLiteral("point.db")), QString::fromUtf8(Kkt::TaskCodec::formText(*sale())));
        const auto straightDurable = [&](const QSharedPointer<Kkt::ITask>& task, auto done) {
            direct.addTask(task, false).then(&app, [done, &durable](const Kkt::IDevice::PromiseAnswer& answer) {
                if (answer.errorCode == 0)
                    durable.sale();
                done(answer.errorCode == 0, answer.error);
            });
        };
        const auto durableFinish = [&] { durable.finish(); };
        durable.start(serviceCommits);
        run(straightDurable, durableFinish);
        run(straight);

        // Processor time: the floors run on the main thread alone, and take
        // that thread's time; the service takes all the rest of the round's,
        // its threads' work that goes on after its answers included.
        const std::string mainThread = bench::ThreadCpu::mainThread();
        bench::ThreadCpu serviceCpu;
        std::vector<double> serviceRuns;
        std::vector<double> durableRuns;
        std::vector<double> serviceCpuRuns;
        std::vector<double> registerCpuRuns;
        std::vector<double> durableCpuRuns;
        double durableCpu = 0;
        std::vector<qint64> commitsPerRun;
        for (int round = 0; round < Runs; ++round) {
            const bench::ThreadCpu::Times start = bench::ThreadCpu::now();
            run(straight);
            const bench::ThreadCpu::Times registerDone = bench::ThreadCpu::now();
            durable.start(serviceCommits);
            durableRuns.push_back(run(straightDurable, durableFinish));
            const bench::ThreadCpu::Times durableDone = bench::ThreadCpu::now();
            commitsBefore = writer->commits();
            serviceRuns.push_back(run(viaService, written));
            const bench::ThreadCpu::Times end = bench::ThreadCpu::now();
            serviceCommits = qint64(writer->commits() - commitsBefore);
            commitsPerRun.push_back(serviceCommits);

            const double registerAlone = bench::ThreadCpu::between(start, registerDone, mainThread);
            const double durableFloor = bench::ThreadCpu::between(registerDone, durableDone, mainThread);
            registerCpuRuns.push_back(registerAlone / Tasks);
            serviceCpuRuns.push_back((bench::ThreadCpu::between(start, end) - registerAlone - durableFloor) / Tasks);
            durableCpu += durableFloor / Tasks;
            durableCpuRuns.push_back(durableFloor / Tasks);
            serviceCpu.add(durableDone, end);
        }

        const qint64 journaled = scalar(QStringLiteral(
            "SELECT COUNT(*) FROM kkt_task WHERE kkt_uuid = 'reg-1' AND name = 'Sell' AND is_completed = 1"));
        if (journaled != qint64(Tasks) * (Runs + 1))
            fail("the journal holds " + std::to_string(journaled) + " completed sales");
        std::printf("fiscal-task-throughput: %d sales per run; the service's commits per run:", Tasks);
        for (const qint64 commits : commitsPerRun)
            std::printf(" %lld", static_cast<long long>(commits));
        std::printf(" (the durable floor commits as often)\n");
        // Where the processor time goes, by thread.
        serviceCpu.print("fiscal-task-cpu: per sale: service's runs", double(Tasks) * Runs);
        std::printf(", durable floor %.1f us\n", durableCpu / Runs);
        // The durable writes alone, on one thread with nothing else, beside
        // the register alone and beside the service: how much of the service's
        // processor time those writes take by themselves.
        const auto medianRatio = [](const std::vector<double>& over, const std::vector<double>& under) {
            std::vector<double> ratios;
            for (size_t i = 0; i < over.size() && i < under.size(); ++i) {
                if (under[i] > 0)
                    ratios.push_back(over[i] / under[i]);
            }
            std::sort(ratios.begin(), ratios.end());
            return ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
        };
        std::printf("fiscal-task-cpu: the durable floor's processor time (the register and the service's rows, "
                    "written on one thread) is %.2f times the register's alone; the service's is %.2f times "
                    "the durable floor's\n",
                    medianRatio(durableCpuRuns, registerCpuRuns), medianRatio(serviceCpuRuns, durableCpuRuns));
        // Each floor run is paired with the service run of its round.
        bench::pairedReport(bench::benchLabel("fiscal-task-throughput", Tasks).c_str(), serviceRuns, durableRuns, "ms", 1);
        bench::pairedReport(bench::benchLabel("fiscal-task-cpu", Tasks).c_str(), serviceCpuRuns, registerCpuRuns, "us", 2);
        service.stop();
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, "the pool");
    }
    logMessageHook.store(nullptr);
    logLevelCheck.store(nullptr);
    return 0;
}
