// fiscal-task-throughput: 1,000 sale tasks through the fiscal register
// service (Kkt::Service::exec: the durable queue of fiscal tasks, the
// dispatch gate, the task journal and its outbox rows, all written before
// the last answer counts), to the mock register, beside the floor of the
// same tasks handed straight to a mock register of its own (IDevice::addTask)
// in the same run. Both registers run their work timer without a pause; the
// two sides run in turn five times, and the ratio is the median of the five
// pairs' ratios.
//
// What the service side pays per sale: the queue row committed before the
// register gets the task, the "sent" mark written to the file of marks before
// its driver does (and committed to the queue row later), the journal row at
// the start and its completion with the outbox row, and the queue row's
// removal; the floor writes nothing at all.
//
// Beside the figure it prints each side's processor time per sale, by thread
// (see ThreadCpu): on a machine with few cores the service's threads share
// them, and their sum is what bounds its figure there.
//
//   BENCH fiscal-task-throughput: <v> ms floor <v> ms ratio <r> goal <= 2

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
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const int Tasks = bench::benchSize("fiscal-task-throughput", 1000); // sales per run
constexpr int Runs = 5;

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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

        // A warm-up round of each, then the runs in turn.
        run(viaService, written);
        run(straight);
        std::vector<double> serviceRuns;
        std::vector<double> floorRuns;
        bench::ThreadCpu serviceCpu;
        bench::ThreadCpu floorCpu;
        for (int round = 0; round < Runs; ++round) {
            const bench::ThreadCpu::Times start = bench::ThreadCpu::now();
            floorRuns.push_back(run(straight));
            const bench::ThreadCpu::Times between = bench::ThreadCpu::now();
            serviceRuns.push_back(run(viaService, written));
            floorCpu.add(start, between);
            serviceCpu.add(between, bench::ThreadCpu::now());
        }

        const qint64 journaled = scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE name = 'Sell' AND is_completed = 1"));
        if (journaled != qint64(Tasks) * (Runs + 1))
            fail("the journal holds " + std::to_string(journaled) + " completed sales");
        std::printf("fiscal-task-throughput: %d sales per run\n", Tasks);
        // What bounds the service on a machine with few cores: its threads'
        // processor time per sale beside the floor's.
        serviceCpu.print("fiscal-task-throughput: processor time per sale: service", double(Tasks) * Runs);
        floorCpu.print(", floor", double(Tasks) * Runs);
        std::printf("\n");
        // Each floor run is paired with the service run right after it.
        bench::pairedReport(bench::benchLabel("fiscal-task-throughput", Tasks).c_str(), serviceRuns, floorRuns, "ms", 2);
        service.stop();
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, "the pool");
    }
    logMessageHook.store(nullptr);
    return 0;
}
