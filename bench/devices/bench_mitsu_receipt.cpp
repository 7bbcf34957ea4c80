// Benchmark mitsu-receipt: 500 receipts of 10 positions each, paid in cash and
// cashless, queued at once and made through the Mitsu driver (device, task
// queue, command exchange, TCP link) against the Mitsu register emulator on
// 127.0.0.1.
//
// Floor, measured in the same run against the same emulator: the same
// commands, in the bytes the driver puts on the wire, replayed over a bare
// socket, one connection per command as the register's TCP link is used (the
// link closes after each answer), each answer read until it is whole. No
// tasks, no queue, no answer checks.
//
// Last line: BENCH mitsu-receipt: <ms> ms floor <ms> ms ratio <r> goal <= 2

#include "benchreport.h"
#include "benchsize.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/mitsu/mitsutcpdriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const int Receipts = bench::benchSize("mitsu-receipt", 500);
constexpr int Positions = 10;
constexpr int Warmup = 20;
constexpr double Goal = 2.0;

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "mitsu-receipt: %s\n", why);
    std::exit(1);
}

class Receipt : public Kkt::BaseSellTask
{
public:
    explicit Receipt(int number) : BaseSellTask(QStringLiteral("Кассир"), QString())
    {
        taxation = QStringLiteral("osn");
        int total = 0;
        for (int i = 0; i < Positions; ++i) {
            auto* item = new Kkt::SellTaskItem;
            item->name = QStringLiteral("Блюдо %1 \"дня\" № %2").arg(i).arg(number);
            item->price = 10000 + 37 * i;
            item->quantity = 1;
            item->amount = item->price;
            item->vat = i % 2 ? QStringLiteral("vat20") : QStringLiteral("vat10");
            item->measurementCode = 796;
            items.append(item);
            total += item->amount;
        }
        payments = {{0, total / 2}, {1, total - total / 2}};
    }
};

// Runs the event loop until the future has finished (with a safety net).
template <typename T>
void waitFor(const QFuture<T>& future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
    watcher.setFuture(future);
    if (!future.isFinished() && loop.exec() != 0)
        fail("the emulator did not answer in time");
}

quint16 startEmulator(QProcess& emulator)
{
    emulator.setProgram(QStringLiteral("python3"));
    emulator.setArguments({QStringLiteral(VL_MITSU_EMULATOR_SCRIPT), QStringLiteral("--port"), QStringLiteral("0"),
                           QStringLiteral("--control-port"), QStringLiteral("0")});
    emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    emulator.start();
    quint16 port = 0;
    QByteArray seen;
    while (port == 0 && emulator.waitForReadyRead(10000)) {
        seen += emulator.readAllStandardOutput();
        for (const QByteArray& line : seen.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 2 && words[0] == "LISTENING")
                port = quint16(words[1].toUInt());
        }
    }
    if (port == 0)
        fail("the emulator did not start");
    return port;
}

Kkt::IDevice::PromiseAnswer run(Kkt::IDevice& device, const QSharedPointer<Kkt::ITask>& task)
{
    const QFuture<Kkt::IDevice::PromiseAnswer> future = device.addTask(task, false);
    waitFor(future);
    return future.result();
}

// One command over a connection of its own, answered until it is whole.
void replay(quint16 port, const QByteArray& wire)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        fail("the floor could not connect");
    socket.write(wire);
    QByteArray answer;
    while (!answer.trimmed().endsWith('>')) {
        if (!socket.waitForReadyRead(5000))
            fail("the floor got no answer");
        answer += socket.readAll();
    }
    if (!answer.startsWith("<OK"))
        fail("the floor's command was refused");
    socket.abort();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcess emulator;
    const quint16 port = startEmulator(emulator);

    Mitsu::KktDevice device({{QStringLiteral("interface"), QStringLiteral("tcp/ip")},
                             {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                             {QStringLiteral("ip_port"), QString::number(port)}});
    if (run(device, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Кассир"), QString())).errorCode != 0)
        fail("the shift did not open");

    // The same commands for both, in the bytes that go on the wire.
    QList<QList<QByteArray>> wire;
    for (int i = 0; i < Warmup + Receipts; ++i) {
        QList<QByteArray> commands;
        for (const QByteArray& command : device.members().receiptCommands(Receipt(i)))
            commands.append(Mitsu::IDriver::encode(command));
        wire.append(commands);
    }

    for (int i = 0; i < Warmup; ++i) {
        if (run(device, QSharedPointer<Receipt>::create(i)).errorCode != 0)
            fail("a warm-up receipt failed");
    }
    // The receipts are queued at once, as a busy evening's orders are: the
    // device takes each as soon as the one before is answered.
    QElapsedTimer timer;
    timer.start();
    QList<QFuture<Kkt::IDevice::PromiseAnswer>> answers;
    for (int i = Warmup; i < Warmup + Receipts; ++i)
        answers.append(device.addTask(QSharedPointer<Receipt>::create(i), false));
    waitFor(answers.last());
    const double driverMs = timer.nsecsElapsed() / 1e6;
    for (const QFuture<Kkt::IDevice::PromiseAnswer>& answer : answers) {
        if (!answer.isFinished() || answer.result().errorCode != 0)
            fail("a receipt failed");
    }

    for (int i = 0; i < Warmup + Receipts; ++i) {
        if (i == Warmup)
            timer.restart();
        for (const QByteArray& command : wire.at(i))
            replay(port, command);
    }
    const double floorMs = timer.nsecsElapsed() / 1e6;

    emulator.terminate();
    emulator.waitForFinished(5000);
    std::printf("mitsu-receipt: %d receipts of %d positions (%lld commands each): driver %.1f ms, floor %.1f ms\n",
                Receipts, Positions, static_cast<long long>(wire.first().size()), driverMs, floorMs);
    bench::benchLine(bench::benchLabel("mitsu-receipt", Receipts).c_str(), driverMs, floorMs, "ms", Goal);
    return 0;
}
