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
//   fiscalhelper --store <point.db> --memory <file> sales <count> <kill-ms>
//     makes the store, the register and `count` paid receipts ("receipt-1"
//     on, receipt k paid partly by card, k hundreds), sells them all at once
//     (the register registers each at once and answers 3 ms later) and kills
//     itself (SIGKILL) `kill-ms` after the first sale reached the register;
//     prints "SOLD" and ends should the burst end first.
//
//   fiscalhelper --store <point.db> --memory <file> mix <count>
//     makes the store and the register as "sales" does and queues `count`
//     tasks at once, task k in turn a sale (receipt k), a cash deposit of k
//     and a withdrawal of k; prints "SOLD" once all have ended.
//
//   fiscalhelper --store <point.db> --memory <file> recover
//     starts the service on the same store and prints "DONE" once no task of
//     the queue of fiscal tasks is in flight (those flagged for a check stay),
//     then ends.
//
// "mix" and "recover" take "--kill <point>:<n>" to kill themselves (SIGKILL)
// on the scripted register: "taken:<n>" as the register takes the n-th task
// of the run, before it is in fiscal memory; "registered:<n>" once the n-th
// is in fiscal memory, before the register answers it; "after-us:<n>" n
// microseconds after the first task of "mix" reached the register (after the
// service started, for "recover"), from a thread of its own, wherever the
// program is then. "--answer-ms <ms>" sets how long after registering a task
// the register answers (3 by default; 0: at once, in the same call).
//
//   fiscalhelper --store <point.db> --memory <file> refused
//     makes the store, the register and receipt 1 and sells it: the register
//     refuses it (its journal row fails with the register's error); prints
//     "REFUSED" once the outcome is stored, then ends.
//
//   fiscalhelper --store <point.db> --memory <file> repeat
//     starts the service on the same store and repeats every receipt of the
//     task journal that did not complete ("Повторить"), one after another;
//     prints "REPEATED <journal row> ok" or "REPEATED <journal row> <failure>"
//     for each, then ends. With "--kill registered:1" the register is killed
//     once it has made the repetition's document, before it answers.
//
//   fiscalhelper --store <point.db> --memory <file> full [free]
//     makes the store, the register and receipts 1 to 3; sells receipt 1;
//     then, while the register holds receipt 2, fills the disk the store is
//     on (a file "<point.db>.filler" up to the last byte), so that the
//     register's answer cannot be stored; prints "SALE2 <failure>", tries
//     receipt 2 again ("AGAIN <failure>") and receipt 3 ("SALE3 <failure>").
//     Then it prints "FULL" and kills itself (SIGKILL); with "free" it
//     removes the filler instead, prints "STORED" once receipt 2's fiscal
//     data are in the store, sells receipt 3 again ("RESALE3 <failure>")
//     and ends.
//
// "--no-last-document" makes the scripted register refuse LastDocumentTask
// (a register that cannot tell what it holds).
//
// "--boot <id>" names the machine's boot the run is in instead of the
// system's own: a later run in another one sees the machine restarted (after
// a power cut, say).
//
// With "--mitsu <address>:<port>" (a loopback address: the Mitsu register
// emulator) the register is a Mitsu register there, in all as with "--orbek"
// (its answers waited for 30 s, so that a caller can kill the program while
// the register keeps an answer back).
//
// With "--orbek <address>:<port>" (a loopback address: an rvk10 register
// emulator) the register is an Orbek register there instead of the scripted
// one, and --memory is not used. "sales" then opens the shift first when it
// is closed, prints "SELLING" once every sale is queued, and never kills
// itself: the caller kills it, watching the register (<kill-ms> is ignored).
// "--register <type> <settings>" does the same for any family's own driver
// (orbek, rr_electro, kassatka, mitsu), its settings as JSON; the register's
// address in them must be a loopback one, or its serial line a pseudo
// terminal (an emulator's). An Orbek register reached through
// a remote driver server (RemoteServerAddr "<address>:<port>") has that
// address remembered as this machine's own setting, as the settings screen
// does, so that the driver takes it.
//
// "--distinct-totals" makes receipt k's tea cost 150.00 + k kopecks (the
// cash part grows with it), so that a register's documents tell the
// receipts apart by their totals.
//
//   fiscalhelper --store <point.db> ... resell
//     starts the service on the same store and sells again, one after
//     another, every receipt that has no fiscal record (what a cook does with
//     a sale that failed); prints "RESOLD <receipt> ok" or "RESOLD <receipt>
//     <failure>" for each, then "DONE" once nothing is in flight, and ends.
//
//   fiscalhelper --store <point.db> ... settle
//     starts the service on the same store and, once nothing is in flight,
//     settles every task flagged for a check as a person who found no
//     document of it on the register ("документа нет"), printing "SETTLED
//     <queue row> ok" or "SETTLED <queue row> <failure>" for each; then sells
//     again every receipt without a fiscal record as "resell" does and ends
//     as it does.

#include "appcore/appenv.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/makers/orbek/localpathsettings.h"
#include "entities/receipt.h"
#include "exceptions/appexception.h"
#include "models/kkttaskmodel.h"
#include "scriptedregister.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/dispatchmarks.h"
#include "services/kkt/fiscalkktservice.h"
#include "services/kkt/service.h"
#include "services/kkt/taskdispatcher.h"
#include "services/kkt/wrongsteps.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The k-th sale's receipt: the same uuids in every run, so that a restart
// names the sales the run before it queued.
Receipt saleReceipt(int k)
{
    Receipt receipt;
    receipt.uuid = QStringLiteral("receipt-%1").arg(k);
    receipt.order_uuid = QStringLiteral("order-%1").arg(k);
    receipt.legal_entity_uuid = QStringLiteral("le-1");
    receipt.taxation = QStringLiteral("osn");
    receipt.type = Receipt::TYPE_FULL;
    return receipt;
}

QVariant scalar(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (query.exec(sql) && query.next())
        return query.value(0);
    return {};
}

// Runs the event loop until the condition holds; false when `safetyMs` went
// by first. The condition is asked after each pass of events, and at least
// every 20 ms (a timer's tick) for what changes without an event of this
// thread, such as a row another thread wrote: processEvents() with a time
// limit returns at once when nothing is queued, so waiting on it alone
// would ask the store over and over without a pause.
bool waitFor(const std::function<bool()>& condition, int safetyMs = 30000)
{
    QDeadlineTimer deadline(safetyMs);
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void exec(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
}

// Counts the queued calls this thread delivers (continuations, queued
// slots, the writer's hand-overs); timers and sockets are not counted.
class QueuedCalls : public QObject
{
public:
    int delivered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++delivered;
        return QObject::eventFilter(watched, event);
    }
};

// Runs what the program still has in flight before the application object
// goes: the journal writer's steps, the pool's tasks, and the calls they
// queue on this thread (a chain may hop between them several times), until
// the pool is idle, the writer has nothing waiting and two passes in a row
// deliver no queued call. A call still queued when the application object
// goes is destroyed with it: its promise then ends the chain's next step
// against a context that is gone, which aborts the program.
void finishPendingWork(Kkt::JournalWriter* writer)
{
    QueuedCalls calls;
    QCoreApplication::instance()->installEventFilter(&calls);
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(8000);
    for (int quietPasses = 0; quietPasses < 2 && !deadline.hasExpired();) {
        writer->flush();
        const int before = calls.delivered;
        const bool poolBusy = pool->activeThreadCount() > 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (poolBusy)
            pool->waitForDone(20);
        quietPasses = poolBusy || calls.delivered != before ? 0 : quietPasses + 1;
    }
    QCoreApplication::instance()->removeEventFilter(&calls);
}

// Receipt k: two portions of borscht and a tea, 850.00 in all (850.00 + k
// kopecks with distinct totals, the tea dearer), of which k.00 paid by card
// and the rest in cash.
void addReceipts(int count, bool distinctTotals)
{
    exec(QStringLiteral("INSERT INTO payment_type (id, type, name, icon) VALUES (1, 'cash', 'Наличные', ''), "
                        "(2, 'cashless', 'Карта', '')"));
    for (const auto& [id, name, price] : {std::tuple{1, "Борщ", 35000}, std::tuple{2, "Чай", 15000}})
        exec(QStringLiteral("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, is_stopped, "
                            "sort_position, created_at, updated_at, legal_entity_uuid, vat) "
                            "VALUES (?, ?, ?, ?, 0, 1, 0, 0, ?, 1, 1, 'le-1', 'none')"),
             {id, QStringLiteral("menu-%1").arg(id), QString::fromUtf8(name), price, id});
    for (int k = 1; k <= count; ++k) {
        const QString order = QStringLiteral("order-%1").arg(k);
        const QString receipt = QStringLiteral("receipt-%1").arg(k);
        exec(QStringLiteral("INSERT INTO `order` (uuid, number, shift_uuid, created_at, updated_at) VALUES (?, ?, 'shift', 1, 1)"),
             {order, QString::number(k)});
        exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, legal_entity_uuid, taxation, type, is_paid, "
                            "created_at, updated_at) VALUES (?, 'shift', ?, 'le-1', 'osn', 'full', 1, 1, 1)"),
             {receipt, order});
        int at = 0;
        const int extra = distinctTotals ? k : 0;
        for (const auto& [menu, price, quantity] : {std::tuple{1, 35000, 2}, std::tuple{2, 15000 + extra, 1}})
            exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, price, menu_price, quantity, total, "
                                "discount_amount, discount_receipt, created_at, updated_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?, 1)"),
                 {QStringLiteral("%1-item-%2").arg(receipt).arg(at), receipt, menu, price, price, quantity,
                  price * quantity, 10 + at++});
        for (const auto& [type, amount] : {std::pair{1, 85000 + extra - 100 * k}, std::pair{2, 100 * k}}) {
            ++at;
            exec(QStringLiteral("INSERT INTO receipt_payment (uuid, receipt_uuid, payment_type_id, amount) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("%1-payment-%2").arg(receipt).arg(at), receipt, type, amount});
        }
    }
}

void killAfter(qint64 microseconds)
{
    std::thread([microseconds] {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        std::raise(SIGKILL);
    }).detach();
}

// Arms the kill of "--kill <point>:<n>" on the scripted register; false for
// a form it does not know. "after-us" in "recover" starts counting at once.
bool armKill(const QString& spec, bool recovering)
{
    const QString point = spec.section(QLatin1Char(':'), 0, 0);
    bool numberOk = false;
    const qint64 n = spec.section(QLatin1Char(':'), 1).toLongLong(&numberOk);
    if (!numberOk || n < 0)
        return false;
    auto seen = std::make_shared<qint64>(0);
    const auto atNth = [seen, n] {
        if (++*seen == n)
            std::raise(SIGKILL);
    };
    if (point == QLatin1String("taken"))
        ScriptedRegister::script().onRecorded = atNth;
    else if (point == QLatin1String("registered"))
        ScriptedRegister::script().onWritten = atNth;
    else if (point == QLatin1String("after-us") && recovering)
        killAfter(n);
    else if (point == QLatin1String("after-us"))
        ScriptedRegister::script().onRecorded = [n, seen] {
            if (++*seen == 1)
                killAfter(n);
        };
    else
        return false;
    return true;
}

// "message|description" of a failed future, "ok" for success.
template <class T>
QByteArray outcomeOf(QFuture<T> future)
{
    if (!waitFor([&] { return future.isFinished(); }, 60000))
        return "no outcome";
    try {
        future.waitForFinished();
    } catch (const AppException& error) {
        return (error.message() + QLatin1Char('|') + error.description()).toUtf8();
    }
    return "ok";
}

void sayOutcome(const char* what, const QByteArray& outcome)
{
    std::printf("%s %s\n", what, outcome.constData());
    std::fflush(stdout);
}

// Fills the disk the file is on up to its last byte; only a tmpfs (the small
// one a test mounted for it), never the machine's own disk. False when the
// file is not on one.
bool fillDisk(const QString& path)
{
    struct statfs disk {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (!QFileInfo(path).isAbsolute() || ::statfs(folder.constData(), &disk) != 0 || disk.f_type != TMPFS_MAGIC)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    for (qsizetype size = chunk.size(); size >= 1; size /= 2) {
        while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
        }
    }
    ::close(fd);
    return true;
}

// The receipts of the task journal that did not complete, each repeated once.
int repeatFailed(Kkt::Service& service, AppEnv& env)
{
    env.kktTaskModel.update(QString()).waitForFinished();
    waitFor([&] { return env.kktTaskModel.rowCount() > 0; });
    QList<KktTask> rows;
    for (int row = 0; row < env.kktTaskModel.rowCount(); ++row) {
        const QString uuid = env.kktTaskModel.data(env.kktTaskModel.index(row), 257).toString();
        const KktTask task = env.kktTaskModel.getByUuid(uuid);
        if (!task.is_completed && task.name == QLatin1String("Sell") && !KktTaskModel::isQueued(task))
            rows << task;
    }
    for (const KktTask& task : std::as_const(rows))
        sayOutcome(("REPEATED " + task.uuid.toLatin1()).constData(),
                   outcomeOf(service.repeatTask(task.kkt_uuid, task.uuid, task)));
    return 0;
}

// The run of "full" (see above) once the service runs; the store must be on
// a tmpfs.
int sellOntoAFullDisk(Kkt::Service& service, FiscalKktService& fiscal, const QString& store, bool free)
{
    struct statfs disk {};
    if (::statfs(QFile::encodeName(QFileInfo(store).absolutePath()).constData(), &disk) != 0
        || disk.f_type != TMPFS_MAGIC) {
        std::fprintf(stderr, "full: the store must be on a tmpfs\n");
        return 13;
    }
    service.dispatcher()->setStoreRetryInterval(50);
    if (outcomeOf(fiscal.standardSell(saleReceipt(1), {{QStringLiteral("type"), true}})) != "ok")
        return 11;
    // The register makes receipt 2 while the disk fills up; every commit of
    // the store needs room from then on (the WAL starts empty).
    ScriptedRegister::script().hold = true;
    ScriptedRegister::script().onHeld = [store](const QSharedPointer<Kkt::ITask>&) {
        ScriptedRegister::script().hold = false;
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!fillDisk(store + QStringLiteral(".filler")))
            std::fprintf(stderr, "full: the disk could not be filled\n");
        QTimer::singleShot(0, [] {
            if (ScriptedRegister* reg = ScriptedRegister::script().instances.value(0))
                reg->release();
        });
    };
    sayOutcome("SALE2", outcomeOf(fiscal.standardSell(saleReceipt(2), {{QStringLiteral("type"), true}})));
    sayOutcome("AGAIN", outcomeOf(fiscal.standardSell(saleReceipt(2), {{QStringLiteral("type"), true}})));
    sayOutcome("SALE3", outcomeOf(fiscal.standardSell(saleReceipt(3), {{QStringLiteral("type"), true}})));
    if (!free) {
        say("FULL");
        std::raise(SIGKILL);
    }
    QFile::remove(store + QStringLiteral(".filler"));
    const bool stored = waitFor([] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = 'receipt-2'")).toInt() == 1;
    });
    say(stored ? "STORED" : "NOT STORED");
    // Receipt 3 never reached the register: it sells now, in this run.
    sayOutcome("RESALE3", outcomeOf(fiscal.standardSell(saleReceipt(3), {{QStringLiteral("type"), true}})));
    finishPendingWork(service.journalWriter());
    return stored ? 0 : 12;
}

// The settings of "--register <type> <settings>" as given; empty unless they
// are a JSON object whose register address (IPAddress, ip or the host of
// address) is a loopback one, or whose serial line (com_file, ComFile) is a
// pseudo terminal (an emulator's).
QString registerSettings(const QString& json)
{
    const QJsonObject settings = QJsonDocument::fromJson(json.toUtf8()).object();
    for (const char* key : {"com_file", "ComFile"}) {
        const QString line = settings.value(QLatin1String(key)).toString();
        if (line.startsWith(QLatin1String("/dev/pts/")) && !line.contains(QLatin1String("..")))
            return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
    }
    QString host;
    for (const char* key : {"IPAddress", "ip"})
        if (settings.contains(QLatin1String(key)))
            host = settings.value(QLatin1String(key)).toString();
    if (settings.contains(QStringLiteral("address")))
        host = QUrl(settings.value(QStringLiteral("address")).toString()).host();
    if (settings.contains(QStringLiteral("RemoteServerAddr")))
        host = settings.value(QStringLiteral("RemoteServerAddr")).toString().section(QLatin1Char(':'), 0, 0);
    if (host.isEmpty() || !QHostAddress(host).isLoopback())
        return {};
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

// No task of the queue is in flight (those flagged for a check stay) and
// every journal row has its end.
bool nothingInFlight()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state IN (0, 1, 2)")).toInt() == 0
           && scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE completed_at IS NULL")).toInt() == 0;
}

// Settles every task flagged for a check as a person who found no document
// of it on the register ("settle").
void settleFlagged(Kkt::Service& service, int userId)
{
    QStringList flagged;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE state IN (3, 4) ORDER BY rowid"));
    while (query.next())
        flagged << query.value(0).toString();
    for (const QString& uuid : std::as_const(flagged))
        sayOutcome(("SETTLED " + uuid.toLatin1()).constData(),
                   outcomeOf(service.dispatcher()->resolveCheck(uuid, QStringLiteral("чека нет на кассе"), userId,
                                                                Kkt::TaskDispatcher::CheckFinding::NoDocument)));
    service.journalWriter()->flush();
}

// Sells again, one after another, every receipt of the store without a
// fiscal record ("resell").
void resellUnrecorded(FiscalKktService& fiscal)
{
    QStringList receipts;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("SELECT uuid FROM receipt WHERE uuid NOT IN (SELECT receipt_uuid FROM receipt_fiscal "
                              "WHERE receipt_uuid IS NOT NULL) ORDER BY rowid"));
    while (query.next())
        receipts << query.value(0).toString();
    for (const QString& uuid : std::as_const(receipts)) {
        const int k = uuid.section(QLatin1Char('-'), 1).toInt();
        sayOutcome(("RESOLD " + uuid.toLatin1()).constData(),
                   outcomeOf(fiscal.standardSell(saleReceipt(k), {{QStringLiteral("type"), true}})));
    }
}

// The settings of an Orbek (or, with `mitsu`, a Mitsu) register at
// "<address>:<port>"; empty unless the address is a loopback one and the port
// a number.
QString addressSettings(const QString& at, bool mitsu)
{
    const qsizetype colon = at.lastIndexOf(QLatin1Char(':'));
    const QHostAddress address(at.left(colon));
    bool portOk = false;
    const int port = at.mid(colon + 1).toInt(&portOk);
    if (colon <= 0 || !address.isLoopback() || !portOk || port <= 0 || port > 65535)
        return {};
    const QJsonObject settings =
        mitsu ? QJsonObject{{QStringLiteral("interface"), QStringLiteral("tcp/ip")},
                            {QStringLiteral("ip"), address.toString()}, {QStringLiteral("ip_port"), QString::number(port)},
                            {QStringLiteral("time_zone"), 2}, {QStringLiteral("answer_timeout_ms"), 30000}}
              : QJsonObject{{QStringLiteral("Model"), 500}, {QStringLiteral("Port"), 2},
                            {QStringLiteral("IPAddress"), address.toString()}, {QStringLiteral("IPPort"), port}};
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A step the fiscal dispatcher does not allow ends the run at once, so
    // that the test that runs it fails.
    Kkt::WrongSteps::setHook([](const QString& step) {
        std::fprintf(stderr, "wrong step: %s\n", qPrintable(step));
        std::abort();
    });
    const QStringList args = app.arguments();
    const QString store = args.value(args.indexOf(QStringLiteral("--store")) + 1);
    const QString memory = args.value(args.indexOf(QStringLiteral("--memory")) + 1);
    const bool queue = args.last() == QLatin1String("queue");
    const qsizetype mixAt = args.indexOf(QStringLiteral("mix"));
    const int mixed = mixAt > 0 ? args.value(mixAt + 1).toInt() : 0;
    const qsizetype killAt = args.indexOf(QStringLiteral("--kill"));
    const qsizetype answerAt = args.indexOf(QStringLiteral("--answer-ms"));
    const qsizetype salesAt = args.indexOf(QStringLiteral("sales"));
    const int sales = salesAt > 0 ? args.value(salesAt + 1).toInt() : 0;
    const int killMs = salesAt > 0 ? args.value(salesAt + 2).toInt() : 0;
    const bool refused = args.last() == QLatin1String("refused");
    const bool repeating = args.last() == QLatin1String("repeat");
    const qsizetype fullAt = args.indexOf(QStringLiteral("full"));
    const bool full = fullAt > 0;
    const bool settle = args.last() == QLatin1String("settle");
    const bool resell = settle || args.last() == QLatin1String("resell");
    const bool distinctTotals = args.contains(QStringLiteral("--distinct-totals"));
    const qsizetype orbekAt = args.indexOf(QStringLiteral("--orbek"));
    const qsizetype mitsuAt = args.indexOf(QStringLiteral("--mitsu"));
    const qsizetype addressAt = orbekAt > 0 ? orbekAt : mitsuAt;
    const qsizetype registerAt = args.indexOf(QStringLiteral("--register"));
    // The family's own driver: its type and settings (empty: the scripted register).
    const QString family = orbekAt > 0   ? QStringLiteral("orbek")
                           : mitsuAt > 0 ? QStringLiteral("mitsu")
                           : registerAt > 0 ? args.value(registerAt + 1)
                                            : QString();
    const QString orbek = addressAt > 0    ? addressSettings(args.value(addressAt + 1), mitsuAt > 0)
                          : registerAt > 0 ? registerSettings(args.value(registerAt + 2))
                                           : QString();
    if (addressAt > 0 && orbek.isEmpty()) {
        std::fprintf(stderr, "--orbek and --mitsu need a loopback address and a port\n");
        return 9;
    }
    if (registerAt > 0 && (orbek.isEmpty() || family.isEmpty())) {
        std::fprintf(stderr, "--register needs a type and settings with a loopback address or a pseudo terminal\n");
        return 9;
    }
    if (registerAt > 0 && family == QLatin1String("orbek"))
        Orbek::LocalPathSettings::remember(QJsonDocument::fromJson(orbek.toUtf8()).object());

    const qsizetype bootAt = args.indexOf(QStringLiteral("--boot"));
    if (bootAt > 0)
        Kkt::DispatchMarks::useBootId(args.value(bootAt + 1).toLatin1());

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setHostName(QStringLiteral("velmora"));
    db.setDatabaseName(store);
    DbConnectionManager::instance()->setDatabaseSettings(db);
    if (!DbConnectionManager::openConfigured(db))
        return 2;

    if (family != QLatin1String("rr_electro"))
        ScriptedRegister::registerDriver(QStringLiteral("rr_electro"));
    ScriptedRegister::script().memoryFile = memory;
    if (answerAt > 0)
        ScriptedRegister::script().answerDelayMs = args.value(answerAt + 1).toInt();
    if (args.contains(QStringLiteral("--no-last-document")))
        ScriptedRegister::script().lastDocumentCode = -9;
    if (queue || sales > 0 || mixed > 0 || refused || full) {
        if (!CumulativeMigration().up(db))
            return 3;
        exec(QStringLiteral("INSERT INTO legal_entity (id, uuid, name) VALUES (1, 'le-1', 'ООО Кухня')"));
        exec(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, inn, pin, is_active) "
                            "VALUES (7, 'Пётр', 'Иванов', '770000000001', '1111', 1)"));
        exec(QStringLiteral("INSERT INTO kkt (uuid, name, type, data, legal_entity_id, created_at, updated_at, not_sent_count)"
                            " VALUES ('reg-1', 'Касса', ?, ?, 1, 1, 1, 0)"),
             {orbek.isEmpty() ? QStringLiteral("rr_electro") : family, orbek.isEmpty() ? QStringLiteral("{}") : orbek});
        addReceipts(full ? 3 : refused ? 1 : std::max(sales, mixed), distinctTotals);
        if (registerAt > 0) {
            // The catalogue names each dish's payment object (a product), as a
            // venue's does: the registers that carry it refuse a position without.
            exec(QStringLiteral("INSERT INTO kkt_payment_object (id, system_code, system_name, name, created_at, "
                                "updated_at) VALUES (1, '1', 'commodity', 'Товар', 1, 1)"));
            exec(QStringLiteral("UPDATE menu SET kkt_payment_object_id = 1"));
        }
    }

    AppEnv env;
    env.legalEntityModel.update(QString()).waitForFinished();
    env.userModel.update(QString()).waitForFinished();
    waitFor([&] { return env.legalEntityModel.rowCount() == 1 && env.userModel.rowCount() == 1; });
    env.currentUser.setValue(env.userModel.getById(7));
    Kkt::Service service(&env);
    FiscalKktService fiscal(&env, &service, nullptr, nullptr);
    if (killAt > 0 && !armKill(args.value(killAt + 1), mixed == 0)) {
        std::fprintf(stderr, "--kill needs taken:<n>, registered:<n> or after-us:<n>\n");
        return 9;
    }
    service.run();
    if (!waitFor([&] { return service.deviceCount() == 1; }))
        return 4;

    if (refused) {
        ScriptedRegister::script().failNext = 1;
        const QByteArray outcome = outcomeOf(fiscal.standardSell(saleReceipt(1), {{QStringLiteral("type"), true}}));
        service.journalWriter()->flush();
        waitFor([] { return scalar(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")).toInt() == 0; });
        say(outcome == "ok" ? "NOT REFUSED" : "REFUSED");
        finishPendingWork(service.journalWriter());
        return 0;
    }
    if (repeating) {
        const int done = repeatFailed(service, env);
        finishPendingWork(service.journalWriter());
        return done;
    }
    if (settle) {
        // Settled once the start has taken up what the queue holds.
        if (!waitFor(nothingInFlight, 100000)) {
            say("TIMEOUT");
            return 5;
        }
        settleFlagged(service, 7);
    }
    if (resell)
        resellUnrecorded(fiscal);
    if (full)
        return sellOntoAFullDisk(service, fiscal, store, args.value(fullAt + 1) == QLatin1String("free"));

    if (sales > 0 && !orbek.isEmpty()) {
        // A shift the register has open already (a second run on the same
        // emulator) refuses to open again: that answer is no failure here.
        const QFuture<QJsonObject> opened = service.exec(
            QStringLiteral("le-1"),
            QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QStringLiteral("770000000001")));
        if (!waitFor([&] { return opened.isFinished(); }, 60000))
            return 10;
    }
    if (sales > 0 && !orbek.isEmpty()) {
        QList<QFuture<void>> sold;
        for (int k = 1; k <= sales; ++k) {
            sold << fiscal.standardSell(saleReceipt(k), {{QStringLiteral("type"), true}});
        }
        say("SELLING");
        waitFor([&] {
            return std::all_of(sold.cbegin(), sold.cend(), [](const QFuture<void>& sale) { return sale.isFinished(); });
        }, 120000);
        say("SOLD");
        finishPendingWork(service.journalWriter());
        return 0;
    }

    if (mixed > 0) {
        if (answerAt < 0)
            ScriptedRegister::script().answerDelayMs = 3;
        QList<QFuture<void>> sold;
        QList<QFuture<QJsonObject>> cash;
        for (int k = 1; k <= mixed; ++k) {
            if (k % 3 == 1) {
                sold << fiscal.standardSell(saleReceipt(k), {{QStringLiteral("type"), true}});
            } else if (k % 3 == 2) {
                cash << service.exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(
                                                                 k, QStringLiteral("Иванов"), QStringLiteral("770000000001")));
            } else {
                cash << service.exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashOutTask>::create(
                                                                 k, QStringLiteral("Иванов"), QStringLiteral("770000000001")));
            }
        }
        waitFor([&] {
            return std::all_of(sold.cbegin(), sold.cend(), [](const QFuture<void>& sale) { return sale.isFinished(); })
                   && std::all_of(cash.cbegin(), cash.cend(), [](const QFuture<QJsonObject>& done) { return done.isFinished(); });
        }, 120000);
        say("SOLD");
        finishPendingWork(service.journalWriter());
        return 0;
    }

    if (sales > 0) {
        ScriptedRegister::script().answerDelayMs = 3;
        // The kill comes `kill-ms` after the first sale reached the register,
        // so that it falls inside the burst however slowly the program starts.
        ScriptedRegister::script().onRecorded = [killMs] {
            ScriptedRegister::script().onRecorded = nullptr;
            QTimer::singleShot(killMs, [] { std::raise(SIGKILL); });
        };
        QList<QFuture<void>> sold;
        for (int k = 1; k <= sales; ++k) {
            sold << fiscal.standardSell(saleReceipt(k), {{QStringLiteral("type"), true}});
        }
        waitFor([&] {
            return std::all_of(sold.cbegin(), sold.cend(), [](const QFuture<void>& sale) { return sale.isFinished(); });
        });
        say("SOLD");
        finishPendingWork(service.journalWriter());
        return 0;
    }

    if (!queue) {
        // A safety net only, and a wide one: on a very busy machine a restart
        // that sells a burst's remaining sales takes several seconds a sale.
        const bool done = waitFor(nothingInFlight, 100000);
        say(done ? "DONE" : "TIMEOUT");
        finishPendingWork(service.journalWriter());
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
