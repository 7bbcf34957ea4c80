// The test support's reading of what the register counterparts under tools/
// made ("documents": their fiscal memory, in one form for all of them) and
// their restart on order, against each counterpart on 127.0.0.1.
#include "counterpartdocuments.h"
#include "oxdrvjsonemulator.h"
#include "rvk10emulator.h"
#include "scriptemulator.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Sample lines in the form the reader expects: the word DOC, a space, then one JSON object with
// all six keys. The broken cases below are made by altering the second one.
const QString OpenShift = QStringLiteral(R"(DOC {"number":1,"type":"openShift","total":0,"sign":"77","shift":1,"receipt":0})");
const QString Sale =
    QStringLiteral(R"(DOC {"number":2,"type":"sell","total":5000,"sign":"1234567890","shift":1,"receipt":1})");

// One Mitsu command over TCP: its answer (the element the register sends back).
QString mitsuCommand(quint16 port, const QString& command)
{
    // Each command has its own connection. A failed connection gives an empty string, which the
    // callers' check for a leading "<OK" turns into a test failure.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(command.toUtf8());
    QByteArray answer;
    // TCP may deliver the answer in pieces, so reading goes on until the collected bytes end with
    // '>' or nothing arrives for 10 seconds.
    while (!answer.endsWith('>') && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    return QString::fromUtf8(answer);
}

} // namespace

TEST(CounterpartDocuments, TheListingIsReadWholeOrNotAtAll)
{
    struct Case
    {
        const char* name;
        QStringList lines;
        bool ok;
        qsizetype count;
    };
    // The closing COUNT must equal the number of DOC lines before it: two documents with COUNT 2
    // pass, one document with COUNT 2 is refused. Zero documents with COUNT 0 is a valid listing,
    // unlike a listing without the count.
    const Case cases[] = {
        {"two documents", {OpenShift, Sale, QStringLiteral("COUNT 2")}, true, 2},
        {"none yet", {QStringLiteral("COUNT 0")}, true, 0},
        {"a count that differs", {OpenShift, QStringLiteral("COUNT 2")}, false, 0},
        {"no count line", {OpenShift}, false, 0},
        {"a refusal", {QStringLiteral("ERR unknown command documents")}, false, 0},
        {"a number given as text", {QString(Sale).replace(QLatin1String("\"number\":2"), QLatin1String("\"number\":\"2\"")),
                                    QStringLiteral("COUNT 1")}, false, 0},
        {"a key missing", {QString(Sale).remove(QLatin1String(",\"receipt\":1")), QStringLiteral("COUNT 1")}, false, 0},
        {"a line that is no document", {QStringLiteral("receipt 1"), QStringLiteral("COUNT 1")}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a reader that left the flag untouched
        // would fail the case.
        bool ok = !c.ok;
        const QList<CounterpartDocument> documents = counterpartDocuments(c.lines, &ok);
        EXPECT_EQ(ok, c.ok);
        // A refused listing must give an empty list, not the documents read before the fault was
        // met.
        EXPECT_EQ(documents.size(), c.count);
    }
    const auto documents = counterpartDocuments({OpenShift, Sale, QStringLiteral("COUNT 2")});
    // An assertion rather than an expectation, since the next line indexes the second element.
    ASSERT_EQ(documents.size(), 2);
    // The table above checks only sizes; this compares every field of one document, in the order
    // number, type, total, sign, shift, receipt.
    EXPECT_EQ(documents[1], (CounterpartDocument{2, QStringLiteral("sell"), 5000, QStringLiteral("1234567890"), 1, 1}));
}

// Each counterpart lists its fiscal memory through its runner, a document it
// made included, and takes the reboot order.
TEST(CounterpartDocuments, EveryCounterpartListsItsDocumentsAndRestarts)
{
    bool ok = false;
    {
        // Each counterpart lives in its own block, so its object is destroyed before the next one
        // is made.
        ScriptEmulator kassatka(QStringLiteral(VL_KASSATKA_STANDIN_SCRIPT), {}, {QStringLiteral("LISTENING"), QStringLiteral("CONTROL")});
        ASSERT_TRUE(kassatka.isRunning());
        EXPECT_TRUE(kassatka.documents(&ok).isEmpty());
        EXPECT_TRUE(ok);
        EXPECT_EQ(kassatka.control(QStringLiteral("reboot")), QStringList());
    }
    {
        ScriptEmulator mitsu(QStringLiteral(VL_MITSU_EMULATOR_SCRIPT),
                             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0")},
                             {QStringLiteral("LISTENING"), QStringLiteral("CONTROL")});
        ASSERT_TRUE(mitsu.isRunning());
        // These two commands must succeed before the listing means anything: opening the shift is
        // what makes the single document expected below.
        ASSERT_TRUE(mitsuCommand(mitsu.port(), QStringLiteral("<SET CASHIER='Анна' INN=''/>")).startsWith(QLatin1String("<OK")));
        ASSERT_TRUE(mitsuCommand(mitsu.port(), QStringLiteral("<Do SHIFT='OPEN'/>")).startsWith(QLatin1String("<OK")));
        const auto documents = mitsu.documents(&ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(documents.size(), 1);
        EXPECT_EQ((std::pair{documents[0].type, documents[0].shift}), (std::pair{QStringLiteral("openShift"), qint64(1)}));
        // The sign's value is left open here; the test asks only that there is one.
        EXPECT_FALSE(documents[0].sign.isEmpty());
        EXPECT_EQ(mitsu.control(QStringLiteral("reboot")), QStringList());
        // The document must still be listed after the restart order, so the counterpart's fiscal
        // memory has to outlast it.
        EXPECT_EQ(mitsu.documents().size(), 1);
    }
    {
        Rvk10Emulator rvk10(QStringLiteral(VL_RVK10_EMULATOR));
        // The raw lines are compared as well as the parsed result, which ties the empty list to an
        // actual COUNT 0 line.
        EXPECT_EQ(rvk10.lines(QStringLiteral("documents")), QStringList{QStringLiteral("COUNT 0")});
        EXPECT_TRUE(rvk10.documents(&ok).isEmpty());
        EXPECT_TRUE(ok);
        // This runner answers an order with the text OK, while the other three return an empty
        // list of lines.
        EXPECT_EQ(rvk10.control(QStringLiteral("reboot")), QStringLiteral("OK"));
        // Checks only that the order is accepted; no receipt is closed here to set it off.
        EXPECT_EQ(rvk10.control(QStringLiteral("fault reboot after-close once")), QStringLiteral("OK"));
    }
    {
        OxdrvjsonEmulator oxdrvjson(QStringLiteral(VL_OXDRVJSON_EMULATOR));
        EXPECT_TRUE(oxdrvjson.documents(&ok).isEmpty());
        EXPECT_TRUE(ok);
        EXPECT_EQ(oxdrvjson.control(QStringLiteral("reboot")), QStringList());
    }
}
