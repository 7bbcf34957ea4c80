// Two terminals on one Orbek register (the fiscal area's helper program
// twice, each on a store of its own, the rvk10 register emulator on
// 127.0.0.1). Terminal A's sale never reaches the register: the fault proxy
// between them loses the receipt's close, and A's network is gone after it.
// A is killed with the sale's outcome unknown. Terminal B, on the register's
// own port, then sells a receipt of the same positions, payments and cashier.
// When A comes back, the register's one new document is B's: A flags its sale
// for a check and never takes B's document for it.
//
// A request late past the wait: A's close is held on its way past the time
// A's driver waits for it; meanwhile B sells the same receipt (its sale
// begins by cancelling the receipt left open, A's), and then A's close
// reaches the register, which has no receipt open. A's sale is flagged, never
// stored with B's document. And on a register of one terminal, a close whose
// answer is lost after the register made the receipt still gets its document,
// read back by the sale's mark, without a person.

#include <gtest/gtest.h>

#include "eventloop.h"
#include "helperrun.h"
#include "netfaultproxy.h"
#include "orbekkilllook.h"
#include "rvk10emulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

class OrbekSharedRegisterFaults : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        ASSERT_TRUE(network.isRunning()) << "the fault proxy did not start";
    }

    QString store(const char* terminal) const { return dir.filePath(QStringLiteral("point-%1.db").arg(terminal)); }

    // The helper as terminal `terminal`, its register on `port`.
    void start(QProcess& process, const char* terminal, quint16 port, const QStringList& words)
    {
        const QJsonObject settings{{"Model", 500}, {"Port", 2}, {"IPAddress", "127.0.0.1"}, {"IPPort", port}};
        startHelper(process, QStringList{QStringLiteral("--store"), store(terminal), QStringLiteral("--memory"),
                                         dir.filePath(QStringLiteral("unused.txt")), QStringLiteral("--register"),
                                         QStringLiteral("orbek"),
                                         QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))}
                                 + words);
    }

    // Terminal A selling one receipt through the proxy, until the proxy's fault has hit it.
    void startUntilHit(QProcess& a)
    {
        start(a, "a", network.port(), oneSale());
        ASSERT_TRUE(waitUntil(
            [&] { return network.count(QStringLiteral("hits")) >= 1 || a.state() == QProcess::NotRunning; }, 120000));
        ASSERT_EQ(a.state(), QProcess::Running) << a.readAllStandardOutput().toStdString();
    }

    static QStringList oneSale() { return {QStringLiteral("sales"), QStringLiteral("1"), QStringLiteral("100000")}; }

    // The helper's run to its end; what it printed.
    QByteArray run(const char* terminal, quint16 port, const QStringList& words)
    {
        QProcess process;
        start(process, terminal, port, words);
        const QByteArray said = outputToTheEnd(process, 120000);
        EXPECT_EQ(process.state(), QProcess::NotRunning) << terminal << " did not end: " << said.toStdString();
        return said;
    }

    QList<CounterpartDocument> sales()
    {
        QList<CounterpartDocument> sold;
        for (const CounterpartDocument& document : emulator.documents()) {
            if (document.type == QLatin1String("sell"))
                sold << document;
        }
        return sold;
    }

    // Each sale of the stores ends with the register's own document for it
    // or flagged for a check, and no document stands for two receipts.
    void expectEverySaleItsOwnOrFlagged(const QStringList& terminals)
    {
        QStringList numbers;
        for (const QString& terminal : terminals) {
            SCOPED_TRACE(terminal.toStdString());
            const QString path = store(qPrintable(terminal));
            const QStringList stored = storeColumn(path, QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal"));
            EXPECT_TRUE(stored.size() == 1 || inQueue(path, 1, 3)) << "neither stored nor flagged";
            numbers += stored;
        }
        QStringList made;
        for (const CounterpartDocument& document : sales())
            made << QString::number(document.number);
        for (const QString& number : numbers)
            EXPECT_TRUE(made.contains(number))
                << "document " << number.toStdString() << " is not a sale of the register";
        EXPECT_EQ(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), numbers.size())
            << "one document stored for two receipts: " << numbers.join(' ').toStdString();
    }

    QTemporaryDir dir;
    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
    NetfaultProxy network{emulator.port(), QStringLiteral("orbek50")};
};

TEST_F(OrbekSharedRegisterFaults, AnotherTerminalsIdenticalReceiptIsNeverTakenForThisSale)
{
    // A: the receipt's close (6232h) is lost on its way, then the network goes.
    ASSERT_TRUE(network.fault(QStringLiteral("up"), QStringLiteral("lose-request match hex:6232 once offline")));
    QProcess a;
    ASSERT_NO_FATAL_FAILURE(startUntilHit(a));
    a.kill();
    ASSERT_TRUE(a.waitForFinished(20000));
    ASSERT_TRUE(inQueue(store("a"), 1)) << "terminal A's sale is not in flight";
    ASSERT_TRUE(sales().isEmpty()) << "terminal A's sale reached the register";
    network.clear();

    // B sells the same receipt: the register's one sale document.
    run("b", emulator.port(), oneSale());
    const QList<CounterpartDocument> sold = sales();
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(storeColumn(store("b"), QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal")),
              QStringList{QString::number(sold.first().number)});

    // A comes back and asks the register what became of its sale.
    const QByteArray recovered = run("a", emulator.port(), {QStringLiteral("recover")});
    EXPECT_TRUE(recovered.contains("DONE")) << recovered.toStdString();
    EXPECT_EQ(storeColumn(store("a"), QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"0"})
        << "terminal A took terminal B's document for its sale";
    EXPECT_TRUE(inQueue(store("a"), 1, 3)) << "terminal A's sale is not flagged for a check";
    const QStringList why = storeColumn(store("a"), QStringLiteral("SELECT error_message FROM kkt_task "
                                                                   "WHERE error_message IS NOT NULL"));
    EXPECT_TRUE(why.join(QLatin1Char('\n')).contains(QStringLiteral("другой продажи"))) << why.join('\n').toStdString();
    // Flagged, the sale is not sold again until a person has looked.
    run("a", emulator.port(), {QStringLiteral("resell")});
    EXPECT_EQ(sales().size(), 1);
    EXPECT_EQ(storeColumn(store("a"), QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"0"});
}

TEST_F(OrbekSharedRegisterFaults, ACloseLatePastTheWaitNeverTakesTheOtherTerminalsDocument)
{
    // A's close (6232h) is held past the driver's wait for its answer (45 s)
    // and a second more.
    ASSERT_TRUE(network.fault(QStringLiteral("up"), QStringLiteral("hold-request 46000 match hex:6232 once")));
    QProcess a;
    ASSERT_NO_FATAL_FAILURE(startUntilHit(a));

    // Meanwhile B sells the same receipt: the register's one sale document.
    run("b", emulator.port(), oneSale());
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(storeColumn(store("b"), QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal")),
              QStringList{QString::number(sales().first().number)});

    // A's close reaches the register late; A's sale ends without B's document.
    const QByteArray said = outputToTheEnd(a, 180000);
    EXPECT_TRUE(said.contains("SOLD")) << said.toStdString();
    EXPECT_EQ(storeColumn(store("a"), QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"0"})
        << "terminal A took terminal B's document for its sale";
    EXPECT_TRUE(inQueue(store("a"), 1, 3)) << "terminal A's sale is not flagged for a check";
    network.clear();

    // Both recover and sell again what has no record: still no document for two.
    EXPECT_TRUE(run("a", emulator.port(), {QStringLiteral("recover")}).contains("DONE"));
    run("a", emulator.port(), {QStringLiteral("resell")});
    EXPECT_EQ(sales().size(), 1) << "a flagged sale was sold again before a person looked";
    expectEverySaleItsOwnOrFlagged({QStringLiteral("a"), QStringLiteral("b")});
}

TEST_F(OrbekSharedRegisterFaults, ACloseWhoseAnswerIsLostGetsItsOwnDocumentByItsMark)
{
    // One terminal: the register makes the receipt and restarts before it
    // answers the close. The library finds the receipt closed only after the
    // failure; the sale's own mark on the document read back attaches it.
    ASSERT_TRUE(emulator.control(QStringLiteral("fault reboot after-close once")).startsWith(QLatin1String("OK")));
    const QByteArray said = run("a", emulator.port(), oneSale());
    EXPECT_TRUE(said.contains("SOLD")) << said.toStdString();
    const QList<CounterpartDocument> sold = sales();
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(storeColumn(store("a"), QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal")),
              QStringList{QString::number(sold.first().number)});
    EXPECT_FALSE(inQueue(store("a"), 1)) << "the sale is left to a person";
}

} // namespace
