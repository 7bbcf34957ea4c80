// The label printer against the emulator in its ZPL role, and the system
// printer, which reports that no print service knows it here.

#include "devices/printing/printers/systemprinter.h"
#include "devices/printing/printers/zplprinter.h"

#include "eventloop.h"
#include "printeremulator.h"
#include "testdocument.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using Printing::IPrinterDevice;

namespace {

using DocPtr = QSharedPointer<Printing::AbstractPrintableDocument>;

// The port is the one value passed in, because each test talks to its own emulator: the emulator
// has to be created first and its port() read before these settings can be built. The remaining
// values are the same for every ZPL test here.
QJsonObject zplSettings(quint16 port)
{
    return {{QStringLiteral("type"), QStringLiteral("zpl")},
            {QStringLiteral("name"), QStringLiteral("Этикетки")},
            {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("ip_port"), port},
            {QStringLiteral("tape_width"), 60},
            {QStringLiteral("tape_height"), 40},
            {QStringLiteral("write_timeout_ms"), 300}};
}

// The text goes into the document unchanged. A null string gives a document with no label text,
// which is how the refusal test builds its input.
QSharedPointer<TestDocument> label(const QString& zpl)
{
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->zpl = zpl;
    return doc;
}

// A default Answer reads as a failure, so a print that never reports its end also comes back with
// ok false. A test that expects failure therefore checks errors too, to tell a reported failure
// from a wait that ran out.
struct Answer
{
    bool ok = false;
    QStringList errors;
};

// Both signals are connected before print() is called, so an answer emitted inside print() itself
// is still caught. The result of the wait is dropped: on a time-out the caller gets the default
// Answer plus the errors heard so far.
Answer printAndWait(IPrinterDevice& printer, const DocPtr& doc)
{
    bool finished = false;
    Answer answer;
    // The context object of both connections. It is declared after the locals that the lambdas
    // capture by reference, so it is destroyed before them and takes the connections with it; a
    // later signal from the same printer cannot write into a dead Answer.
    QObject connections;
    QObject::connect(&printer, &IPrinterDevice::printingFinished, &connections, [&](DocPtr done, bool ok) {
        // The printer may report the end of another document, so only the one passed in ends the
        // wait.
        if (done == doc) {
            finished = true;
            answer.ok = ok;
        }
    });
    // The error signal carries no document, so every error the printer emits during the wait is
    // counted as this print's.
    QObject::connect(&printer, &IPrinterDevice::error, &connections, [&](QString text) { answer.errors.append(text); });
    printer.print(doc);
    waitUntil([&] { return finished; });
    return answer;
}

} // namespace

TEST(ZplPrinting, LabelTextArrivesAsItIs)
{
    PrinterEmulator emulator(QStringLiteral("zpl"));
    if (!emulator.isRunning())
        GTEST_SKIP() << "the printer emulator did not start";
    Printing::ZplPrinter printer(zplSettings(emulator.port()));
    printer.setPauses(0, 0);
    const QString text = QStringLiteral("^XA^PW480^LL320^FO20,30^A0N,30,25^FDБорщ x2^FS^XZ");
    const auto first = label(text);
    const auto second = label(QStringLiteral("^XA^FO10,10^FDСалат^FS^XZ"));
    QList<bool> answers;
    QObject::connect(&printer, &IPrinterDevice::printingFinished, [&](DocPtr, bool ok) { answers.append(ok); });
    // Both labels are handed over before the event loop is waited on, so the second is requested
    // without waiting for the first one's answer.
    printer.print(first);
    printer.print(second);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<bool>{true, true}));
    ASSERT_TRUE(emulator.waitJobs(2));
    // Jobs are numbered from 1. The comparison is on UTF-8 bytes, where each Cyrillic letter takes
    // two: "Борщ" is 8 bytes on the wire.
    EXPECT_EQ(emulator.jobBytes(1), text.toUtf8());

    const QJsonObject decoded = emulator.control(QStringLiteral("decode 1"));
    const QJsonArray labels = decoded.value(QStringLiteral("labels")).toArray();
    ASSERT_EQ(labels.size(), 1);
    const QJsonObject printed = labels[0].toObject();
    EXPECT_TRUE(printed.value(QStringLiteral("complete")).toBool());
    // Going through QVariant reads the width whether the JSON holds it as a number or as a string;
    // QJsonValue::toInt() would give 0 for a string.
    EXPECT_EQ(printed.value(QStringLiteral("width")).toVariant().toInt(), 480);
    const QJsonArray fields = printed.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("data")).toString(), QStringLiteral("Борщ x2"));
    EXPECT_TRUE(emulator.jobBytes(2).contains("Салат"));
}

TEST(ZplPrinting, DocumentWithoutLabelTextFailsWithoutConnecting)
{
    PrinterEmulator emulator(QStringLiteral("zpl"));
    if (!emulator.isRunning())
        GTEST_SKIP() << "the printer emulator did not start";
    Printing::ZplPrinter printer(zplSettings(emulator.port()));
    const Answer answer = printAndWait(printer, label(QString()));
    EXPECT_FALSE(answer.ok);
    // Comparing the whole list also requires that the refusal is reported once, with no connection
    // error beside it.
    EXPECT_EQ(answer.errors, QStringList{QStringLiteral("Документ нельзя напечатать на принтере этикеток")});
    EXPECT_EQ(emulator.control(QStringLiteral("status")).value(QStringLiteral("accepted")).toInt(), 0);
}

TEST(ZplPrinting, DroppedOrStalledLabelFailsAndRepeats)
{
    PrinterEmulator emulator(QStringLiteral("zpl"), {QStringLiteral("--rcvbuf"), QStringLiteral("4096")});
    if (!emulator.isRunning())
        GTEST_SKIP() << "the printer emulator did not start";
    Printing::ZplPrinter printer(zplSettings(emulator.port()));
    printer.setPauses(0, 0);
    // A label with a large graphic field: more than the buffers hold.
    const QString graphic = QStringLiteral("^XA^FO0,0^GFA,200000,200000,100,") + QString(400000, QLatin1Char('F'))
                            + QStringLiteral("^FS^XZ");
    // The 400000 hex digits make the 200000 bytes that ^GFA announces, two digits a byte; at 100
    // bytes a row that is 2000 rows. The same document object serves both faults and both repeats,
    // so a failed print must leave it printable.
    const auto doc = label(graphic);
    for (const char* fault : {"stall 5000 1", "drop 5000 1"}) {
        SCOPED_TRACE(fault);
        emulator.control(QStringLiteral("clear"));
        emulator.control(QString::fromLatin1(fault));
        const Answer failed = printAndWait(printer, doc);
        EXPECT_FALSE(failed.ok);
        ASSERT_EQ(failed.errors.size(), 1);
        emulator.control(QStringLiteral("close-all"));
        // The repeat is meant to start from state 1, so the printer gets time to come back to it
        // after the failure.
        waitUntil([&] { return printer.state() == 1; });
        const Answer repeated = printAndWait(printer, doc);
        EXPECT_TRUE(repeated.ok) << repeated.errors.join(QLatin1Char('\n')).toStdString();
        const int job = emulator.lastJobAfter(2);
        ASSERT_GT(job, 0);
        // The full size shows that the repeat sent the label from its beginning, not just what was
        // left after the break.
        EXPECT_EQ(emulator.jobBytes(job).size(), graphic.toUtf8().size());
        waitUntil([&] { return printer.state() == 1; });
    }
}

TEST(SystemPrinting, NamedPrinterNotKnownHereIsNotAvailable)
{
    const QString name = QStringLiteral("Kitchen-Velmora-Test");
    // The test relies on the name being unknown to the print service, so a machine that has such a
    // printer skips it.
    if (Printing::SystemPrinter::isAvailable(name))
        GTEST_SKIP() << "this system's print service knows a printer of the test's name";
    Printing::SystemPrinter printer({{QStringLiteral("type"), QStringLiteral("system")},
                                     {QStringLiteral("name"), QStringLiteral("Офис")},
                                     {QStringLiteral("printer_name"), name}});
    printer.setPauses(0, 0);
    auto doc = QSharedPointer<TestDocument>::create(2);
    doc->text(QStringLiteral("Предчек"));
    const Answer answer = printAndWait(printer, doc);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.errors, QStringList{QStringLiteral("Системный принтер \"%1\" недоступен").arg(name)});
    EXPECT_FALSE(printer.canOpenCashdraw());
    EXPECT_FALSE(printer.openCashdrawer());
    EXPECT_TRUE(waitUntil([&] { return printer.state() == 1; }));
}
