// fiscal-task-throughput, fiscal-task-cpu and fiscal-task-cpu-single: 1,000
// sale tasks (a burst; and up to 200 one at a time) through the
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
// durable floor (the register and the service's rows written on one thread,
// with the service's time-ordered keys and its UTF-8 texts): on a machine
// with few cores, that sum is what bounds the service's wall time. The
// register alone (the floor that writes nothing) is printed for the record.
// fiscal-task-cpu-single is the same for sales sent one at a time, each once
// the one before has its answer (up to 200 a run), so that no commit is
// shared by a burst's sales.
//
// For a busy machine, the time each side's threads were ready to run but
// waited for a processor is printed too, per sale of a burst: on a machine
// whose cores all have work, the kernel shares them out by thread, and a
// thread that often sleeps (on a sync, or for another thread's event) gets
// less than one that never does; so that is where such a machine's wall time
// goes, beside the processor time.
//
//   BENCH fiscal-task-throughput: <v> ms floor <v> ms ratio <r> goal <= 1
//   BENCH fiscal-task-cpu: <v> us floor <v> us ratio <r> goal <= 2
//   BENCH fiscal-task-cpu-single: <v> us floor <v> us ratio <r> goal <= 2

#include "benchcpu.h"
#include "benchfixture.h"
#include "benchfiscal.h"

#include "appcore/appenv.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/shared/rowuuid.h"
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
#include <QFileInfo>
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
// Sales per run one at a time: each waits for the answer of the one before.
const int SingleTasks = std::clamp(Tasks / 5, 50, 200);
// Rounds; a burst far beyond the default size takes a few.
const int Runs = Tasks > 10000 ? 3 : 9;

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

// How the sales of a run go: all at once (a burst of `Tasks`), or one at a
// time (`SingleTasks`, each sent once the one before has its answer).
enum class Pace { Burst, Single };

int salesOf(Pace pace)
{
    return pace == Pace::Burst ? Tasks : SingleTasks;
}

// The milliseconds until every sale of the run has its answer; a refused
// sale ends the program.
template <class Send>
double run(Send send, const std::function<void()>& settle = {}, Pace pace = Pace::Burst)
{
    const int count = salesOf(pace);
    QList<QSharedPointer<Kkt::ITask>> tasks;
    for (int i = 0; i < count; ++i)
        tasks << sale();
    QElapsedTimer timer;
    timer.start();
    int answered = 0;
    for (const QSharedPointer<Kkt::ITask>& task : tasks) {
        const int before = answered;
        send(task, [&answered](bool ok, const QString& error) {
            if (!ok)
                fail("a sale failed: " + error.toStdString());
            ++answered;
        });
        if (pace == Pace::Single)
            waitFor([&] { return answered > before; }, "the answer", bench::Wake::OnEventsOnly);
    }
    waitFor([&] { return answered == count; }, "the answers", bench::Wake::OnEventsOnly);
    if (settle)
        settle();
    return timer.nsecsElapsed() / 1e6;
}

// The floor's durable writes: per sale the rows the service writes for one,
// with the service's keys (time-ordered, KktPrintingShared::newRowUuid) and
// its texts bound as UTF-8, as its writer binds them, on a connection of its
// own with synchronous=FULL, `commits` commits per run's sales spread evenly
// (at most one per sale).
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
        m_floor.bindTexts(bench::Sqlite::Texts::Utf8);
        m_journal.set(QStringLiteral("kkt_uuid"), QStringLiteral("reg-floor"));
    }

    // Starts a run of `sales` sales that commits `commits` times in all.
    void start(qint64 commits, int sales = Tasks)
    {
        m_commits = std::max<qint64>(1, commits);
        m_sales = sales;
        m_sold = 0;
        m_waiting.clear();
    }

    // The writes of one more answered sale, committed when its share of the
    // commits has come.
    void sale()
    {
        const QString entry = KktPrintingShared::newRowUuid();
        const QString journal = KktPrintingShared::newRowUuid();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // More commits than sales (one sale at a time): each sale commits as
        // often as the service's did, where the service's writes part (the
        // queue row; its mark and journal row; its end).
        const qint64 perSale = std::clamp<qint64>((m_commits + m_sales / 2) / m_sales, 1, 3);
        m_waiting.push_back({QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, "
                                            "created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                             {entry, QStringLiteral("reg-floor"), m_taskText, QStringLiteral("{}"), now, now}});
        if (perSale >= 2)
            commit();
        m_waiting.push_back({QStringLiteral("UPDATE kkt_task_queue SET state = 1, doc_before = ?, updated_at = ? "
                                            "WHERE uuid = ?"),
                             {qint64(m_sold), now, entry}});
        m_waiting.push_back(
            {QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"), {journal, entry}});
        m_journal.set(QStringLiteral("uuid"), journal);
        m_waiting.push_back(m_journal.write());
        if (perSale >= 3)
            commit();
        m_outbox.set(QStringLiteral("uuid"), KktPrintingShared::newRowUuid());
        m_outbox.set(QStringLiteral("entity_uuid"), journal);
        m_waiting.push_back(m_outbox.write());
        m_waiting.push_back({QStringLiteral("DELETE FROM kkt_task_queue WHERE uuid = ?"), {entry}});
        ++m_sold;
        if (perSale > 1 || m_sold * m_commits / m_sales > (m_sold - 1) * m_commits / m_sales)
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
    qint64 m_sales = 1;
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

        // The write-ahead log's largest size, looked at every 256 answers of
        // the service.
        const QString wal = dir.filePath(QStringLiteral("point.db-wal"));
        qint64 longestWal = 0;
        int serviceAnswers = 0;
        const auto lookAtWal = [&] {
            if (++serviceAnswers % 256 == 0)
                longestWal = std::max(longestWal, QFileInfo(wal).size());
        };
        const auto viaService = [&](const QSharedPointer<Kkt::ITask>& task, auto done) {
            service.exec(QStringLiteral("le-1"), task)
                .then(&app, [done, lookAtWal](const QJsonObject&) {
                    lookAtWal();
                    done(true, QString());
                })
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
            longestWal = std::max(longestWal, QFileInfo(wal).size());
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

        // A warm-up round of the service one sale at a time, for its commits.
        commitsBefore = writer->commits();
        run(viaService, written, Pace::Single);
        const qint64 singleCommits = qint64(writer->commits() - commitsBefore);

        // Processor time: the floors run on the main thread alone, and take
        // that thread's time; the service takes all the rest of the round's,
        // its threads' work that goes on after its answers included.
        const std::string mainThread = bench::ThreadCpu::mainThread();
        // What the rounds of one pace measured: wall times and processor
        // times per sale of each side, and the service's commits.
        struct Rounds
        {
            Pace pace;
            qint64 commits; // the service's, in its last run
            bench::ThreadCpu serviceCpu;
            // The time the threads were runnable but had no processor.
            bench::ThreadCpu serviceWaits;
            std::vector<double> durableWaitRuns;
            std::vector<double> service;
            std::vector<double> durable;
            std::vector<double> serviceCpuRuns;
            std::vector<double> registerCpuRuns;
            std::vector<double> durableCpuRuns;
            std::vector<qint64> commitsPerRun;
        };
        Rounds burst{Pace::Burst, serviceCommits, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        Rounds single{Pace::Single, singleCommits, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        const auto round = [&](Rounds& rounds) {
            const int sales = salesOf(rounds.pace);
            const bench::ThreadCpu::Times start = bench::ThreadCpu::now();
            run(straight, {}, rounds.pace);
            const bench::ThreadCpu::Reading registerDone = bench::ThreadCpu::read();
            durable.start(rounds.commits, sales);
            rounds.durable.push_back(run(straightDurable, durableFinish, rounds.pace));
            const bench::ThreadCpu::Reading durableDone = bench::ThreadCpu::read();
            commitsBefore = writer->commits();
            rounds.service.push_back(run(viaService, written, rounds.pace));
            const bench::ThreadCpu::Reading end = bench::ThreadCpu::read();
            rounds.durableWaitRuns.push_back(
                bench::ThreadCpu::between(registerDone.waiting, durableDone.waiting, mainThread) / sales);
            rounds.serviceWaits.add(durableDone.waiting, end.waiting);
            rounds.commits = qint64(writer->commits() - commitsBefore);
            rounds.commitsPerRun.push_back(rounds.commits);

            const double registerAlone = bench::ThreadCpu::between(start, registerDone.running, mainThread);
            const double durableFloor =
                bench::ThreadCpu::between(registerDone.running, durableDone.running, mainThread);
            rounds.registerCpuRuns.push_back(registerAlone / sales);
            rounds.serviceCpuRuns.push_back((bench::ThreadCpu::between(start, end.running) - registerAlone - durableFloor) /
                                            sales);
            rounds.durableCpuRuns.push_back(durableFloor / sales);
            rounds.serviceCpu.add(durableDone.running, end.running);
        };
        for (int at = 0; at < Runs; ++at) {
            round(burst);
            round(single);
        }

        const qint64 journaled = scalar(QStringLiteral(
            "SELECT COUNT(*) FROM kkt_task WHERE kkt_uuid = 'reg-1' AND name = 'Sell' AND is_completed = 1"));
        if (journaled != qint64(Tasks + SingleTasks) * (Runs + 1))
            fail("the journal holds " + std::to_string(journaled) + " completed sales");
        const auto perRun = [](const std::vector<qint64>& commits) {
            for (const qint64 count : commits)
                std::printf(" %lld", static_cast<long long>(count));
        };
        std::printf("fiscal-task-throughput: %d sales per run; the service's commits per run:", Tasks);
        perRun(burst.commitsPerRun);
        std::printf("; one sale at a time, %d sales per run:", SingleTasks);
        perRun(single.commitsPerRun);
        std::printf(" (the durable floor commits as often)\n");
        // Where the processor time goes, by thread.
        burst.serviceCpu.print("fiscal-task-cpu: per sale: service's runs", double(Tasks) * Runs);
        std::printf(", durable floor %.1f us\n", bench::median(burst.durableCpuRuns));
        single.serviceCpu.print("fiscal-task-cpu-single: per sale: service's runs", double(SingleTasks) * Runs);
        std::printf(", durable floor %.1f us\n", bench::median(single.durableCpuRuns));
        // On a busy machine: how long each side's threads were ready to run
        // but had no processor (on a quiet one, close to nothing).
        burst.serviceWaits.print("fiscal-task-throughput: per sale, waiting for a processor: service's runs",
                                 double(Tasks) * Runs);
        std::printf(", durable floor %.1f us\n", bench::median(burst.durableWaitRuns));
        // The register alone, for the record: what the durable floor and the
        // service cost beside it.
        const auto medianRatio = [](const std::vector<double>& over, const std::vector<double>& under) {
            std::vector<double> ratios;
            for (size_t i = 0; i < over.size() && i < under.size(); ++i) {
                if (under[i] > 0)
                    ratios.push_back(over[i] / under[i]);
            }
            return ratios.empty() ? 0.0 : bench::median(ratios);
        };
        for (const Rounds* rounds : {&burst, &single}) {
            std::printf("%s: the register alone %.1f us a sale; the durable floor (the register and the service's "
                        "rows, written on one thread) %.2f times that, the service %.2f times that\n",
                        rounds == &burst ? "fiscal-task-cpu" : "fiscal-task-cpu-single",
                        bench::median(rounds->registerCpuRuns),
                        medianRatio(rounds->durableCpuRuns, rounds->registerCpuRuns),
                        medianRatio(rounds->serviceCpuRuns, rounds->registerCpuRuns));
        }
        std::printf("fiscal-task-throughput: the write-ahead log at most %.1f MiB\n", double(longestWal) / (1 << 20));
        // Each floor run is paired with the service run of its round.
        bench::pairedReport(bench::benchLabel("fiscal-task-throughput", Tasks).c_str(), burst.service, burst.durable,
                            "ms", 1);
        bench::pairedReport(bench::benchLabel("fiscal-task-cpu", Tasks).c_str(), burst.serviceCpuRuns,
                            burst.durableCpuRuns, "us", 2);
        bench::pairedReport(bench::benchLabel("fiscal-task-cpu-single", Tasks).c_str(), single.serviceCpuRuns,
                            single.durableCpuRuns, "us", 2);
        service.stop();
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, "the pool");
    }
    logMessageHook.store(nullptr);
    logLevelCheck.store(nullptr);
    return 0;
}
