// orbek-fiscal-sale: 200 sales through the fiscal register service
// (Kkt::Service::exec: the durable queue of fiscal tasks, the task journal
// and its outbox rows) to an Orbek register (its driver over the rvk10
// library) at the rvk10 register emulator on 127.0.0.1.
//
// Floor, in the same run against the same emulator: the JSON tasks of the
// same sales (the Orbek converter's), sent one after the other straight
// through librvk_process_json on a library handle of its own. No service, no
// queue, no journal, no device.
//
// The two sides take turns, 40 sales at a time (fifteen turns of the default
// 200 sales three times over); the ratio is the median of the pairs' ratios.
// Three turns of 200 read 0.95 to 1.69 in one run beside a cold build: a
// burst of the build in one turn and not in the other decided the median.
//
//   BENCH orbek-fiscal-sale: <v> ms floor <v> ms ratio <r> goal <= 1.5

#include "benchfixture.h"
#include "benchfiscal.h"
#include "devices/shared/appexception.h"
#include "exceptions/appexception.h"

#include "appcore/appenv.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/makers/orbek/taskjsonbuilder.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/service.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include "librvk10.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int Sales = bench::benchSize("orbek-fiscal-sale", 200);
constexpr int Warmup = 10;
// Each side makes the sales three times over, in turns.
const int Turns = bench::turnsOf(3 * Sales, 40, 15);
const int SalesPerTurn = 3 * Sales / Turns;
constexpr double Goal = 1.5;

using bench::fail;
using bench::scalar;
using bench::waitFor;

// Sale k: two portions of borscht and a tea, 1 to 50 roubles of it by card.
QSharedPointer<Kkt::SellTask> sale(int k)
{
    return bench::borschtAndTeaSale(100 * (1 + k % 50));
}

// The register emulator on a free loopback port: its port.
quint16 startEmulator(QProcess& emulator)
{
    emulator.setProgram(QStringLiteral(VL_RVK10_EMULATOR));
    emulator.setArguments({QStringLiteral("--tcp"), QStringLiteral("0")});
    emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    emulator.start();
    quint16 port = 0;
    bool control = false;
    QByteArray seen;
    while (!control && emulator.waitForReadyRead(10000)) {
        seen += emulator.readAllStandardOutput();
        for (const QByteArray& line : seen.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 2 && words[0] == "LISTENING")
                port = quint16(words[1].toUInt());
            control = control || (words.size() == 2 && words[0] == "CONTROL");
        }
    }
    if (port == 0)
        fail(std::string("the register emulator did not start"));
    return port;
}

QJsonObject registerSettings(quint16 port)
{
    return {{QStringLiteral("Model"), 500}, {QStringLiteral("Port"), 2},
            {QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")}, {QStringLiteral("IPPort"), int(port)}};
}

std::wstring wideText(const QString& text)
{
    std::wstring out(std::size_t(text.size()), L'\0');
    out.resize(std::size_t(text.toWCharArray(out.data())));
    return out;
}

// The floor: a library handle of its own at the same register.
class StraightHandle
{
public:
    explicit StraightHandle(quint16 port)
    {
        librvk_create(&m_handle);
        const QString settings = QString::fromUtf8(QJsonDocument(registerSettings(port)).toJson(QJsonDocument::Compact));
        if (librvk_set_settings(m_handle, wideText(settings).c_str()) != 0)
            fail(std::string("floor: the library refused its settings"));
        librvk_open(m_handle);
        if (!librvk_is_opened(m_handle))
            fail(std::string("floor: the register did not open"));
    }
    ~StraightHandle()
    {
        librvk_close(m_handle);
        librvk_destroy(&m_handle);
    }
    StraightHandle(const StraightHandle&) = delete;
    StraightHandle& operator=(const StraightHandle&) = delete;

    // One JSON task, its answer read back.
    void process(const std::wstring& task)
    {
        librvk_set_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, task.c_str());
        if (librvk_process_json(m_handle) != 0) {
            wchar_t text[256] = {};
            librvk_error_description(m_handle, text, 256);
            fail("floor: a task failed: " + QString::fromWCharArray(text).toStdString());
        }
        const int needed = librvk_get_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, m_answer.data(), int(m_answer.size()));
        if (needed > int(m_answer.size())) {
            m_answer.assign(std::size_t(needed), L'\0');
            librvk_get_param_str(m_handle, LIBRVK_PARAM_JSON_DATA, m_answer.data(), needed);
        }
    }

private:
    void* m_handle = nullptr;
    std::vector<wchar_t> m_answer = std::vector<wchar_t>(4096, L'\0');
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    logMessageHook.store(&bench::quietLog);
    // The level a fresh install keeps (warnings and up): the register's
    // task lines are debug lines, neither written nor made.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QProcess emulator;
    const quint16 port = startEmulator(emulator);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(std::string("no temporary folder"));

    bench::makeFiscalStore(dir.filePath(QStringLiteral("point.db")), QStringLiteral("orbek"),
                           QString::fromUtf8(QJsonDocument(registerSettings(port)).toJson(QJsonDocument::Compact)));

    // The floor's tasks: the same sales in the converter's JSON, as text.
    const Orbek::TaskJsonBuilder builder;
    std::vector<std::wstring> floorTasks;
    for (int k = 0; k < SalesPerTurn; ++k)
        floorTasks.push_back(
            wideText(QString::fromUtf8(QJsonDocument(builder.build(sale(k))).toJson(QJsonDocument::Compact))));
    {
        AppEnv env;
        bench::signInCashier(env);

        Kkt::Service service(&env);
        Kkt::IDevice* listed = bench::startWithOneRegister(service);
        waitFor([&] { return listed->isConnected() && !listed->isInfoUpdateRunning() && listed->isIdle(); },
                  "the register's information");
        bool opened = false;
        service.exec(QStringLiteral("le-1"),
                     QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов Пётр"), QStringLiteral("770000000001")))
            .then(&app, [&opened](const QJsonObject&) { opened = true; })
            .onFailed(&app, [](const QException& error) { fail("the shift did not open: " + std::string(error.what())); });
        waitFor([&] { return opened; }, "the shift");
        StraightHandle straight(port);

        // All `count` sales queued at once, as a busy evening's orders are;
        // the milliseconds until the last is answered and journaled.
        const auto viaService = [&](int count) {
            QElapsedTimer timer;
            timer.start();
            int answered = 0;
            for (int k = 0; k < count; ++k)
                service.exec(QStringLiteral("le-1"), sale(k))
                    .then(&app, [&answered](const QJsonObject&) { ++answered; })
                    .onFailed(&app, [](const AppException& error) {
                        fail("a sale failed: " + error.message().toStdString() + " " + error.description().toStdString());
                    })
                    .onFailed(&app, [](const KktPrintingShared::AppException& error) {
                        fail("a sale failed: " + error.message().toStdString() + " " + error.description().toStdString());
                    })
                    .onFailed(&app, [](const QException& error) {
                        fail("a sale failed: " + std::string(error.what()));
                    });
            waitFor([&] { return answered == count; }, "the answers");
            service.journalWriter()->flush();
            waitFor([] { return scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")) == 0; },
                      "the queue of fiscal tasks");
            return timer.nsecsElapsed() / 1e6;
        };
        const auto floor = [&](int count) {
            QElapsedTimer timer;
            timer.start();
            for (int k = 0; k < count; ++k)
                straight.process(floorTasks[std::size_t(k)]);
            return timer.nsecsElapsed() / 1e6;
        };

        viaService(Warmup);
        floor(Warmup);
        std::vector<double> serviceRuns;
        std::vector<double> floorRuns;
        for (int turn = 0; turn < Turns; ++turn) {
            floorRuns.push_back(floor(SalesPerTurn));
            serviceRuns.push_back(viaService(SalesPerTurn));
        }
        const qint64 journaled =
            scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE name = 'Sell' AND is_completed = 1 "
                                  "AND COALESCE(error_code, 0) = 0"));
        if (journaled != qint64(Warmup) + qint64(SalesPerTurn) * Turns)
            fail("the journal holds " + std::to_string(journaled) + " completed sales");
        std::printf("orbek-fiscal-sale: %d sales a turn, %d turns\n", SalesPerTurn, Turns);
        bench::pairedReport(bench::benchLabel("orbek-fiscal-sale", Sales).c_str(), serviceRuns, floorRuns, "ms", Goal);
        service.stop();
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, "the pool");
    }
    logMessageHook.store(nullptr);
    emulator.terminate();
    emulator.waitForFinished(5000);
    return 0;
}
