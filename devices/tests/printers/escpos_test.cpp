// The ESC/POS printer against the printer emulator on 127.0.0.1: the bytes
// that arrive are compared with the command sequences written out here, the
// emulator's decoding is checked for what a printer makes of them, and a
// refused, stalled or dropped connection fails the job, which then prints
// when repeated.

#include "devices/printing/printers/sposprinter.h"
#include "devices/printing/transport/bluetoothprinterlink.h"

#include "eventloop.h"
#include "printeremulator.h"
#include "silenthost.h"
#include "stubbarcoderenderer.h"
#include "testdocument.h"
#include "threadrefusal.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>

using Printing::SPosPrinter;

namespace {

// fromHex skips characters that are not hex digits. A literal with an odd number of digits would
// shift the result, so write whole bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The same code page that the reset sequence selects with ESC t 17, so expected texts can be
// written as readable Unicode.
QByteArray cp866(const QString& text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// ESC @, ESC R 0, ESC t 17, ESC c 3 4, ESC c 4 0, GS ! 0
const QByteArray textReset = hex("1b401b52001b74" "11" "1b6333041b6334001d2100");
// LF LF, ESC i
// Every job ends with the real-time status request (DLE EOT 1).
const QByteArray statusRequest = hex("100401");
// Uses statusRequest, which therefore has to stay above: globals of one source file are
// initialised from top to bottom.
const QByteArray documentEnd = hex("0a0a1b69") + statusRequest;
const QByteArray pictureElementStart =
    hex("1b401b3d011d50b4b41b52001b74111b6333041b6334001b321b4a09000d1b4a00");
// Differs from pictureElementStart in two places: ESC t gets 02 instead of 11, and the bytes 00 0d
// between the two ESC J feeds are absent. The two constants are not interchangeable.
const QByteArray pictureModeStart = hex("1b401b3d011d50b4b41b52001b74021b6333041b6334001b321b4a091b4a00");
// LF and GS V 1. The status request is left out here, so tests of a picture job add it themselves
// when they check the end; documentEnd already contains it.
const QByteArray pictureModeEnd = hex("0a1d5601");

// ESC M 0, ESC a n, ESC G 0, GS ! n, the text, LF
QByteArray textLine(const char* align, const char* size, const QString& text)
{
    // In the size byte the high digit doubles the width and the low digit the height, so "11" does
    // both. Bold is expressed through the width: ESC G stays 0 even for a bold line.
    return hex("1b4d00") + hex("1b61") + hex(align) + hex("1b4700") + hex("1d21") + hex(size) + cp866(text) + hex("0a");
}

// 0xC4 is the horizontal box-drawing line of code page 866. Unlike a text line, a separator ends
// in CR LF and has no ESC G.
QByteArray separator(int characters)
{
    return hex("1b4d00" "1b6100" "1d2100") + QByteArray(characters, char(0xC4)) + hex("0d0a");
}

// GS v 0 header for `rows` rows of a 576-dot picture, then rows of 72 bytes
// that are white except the bytes [firstBlack, firstBlack + blackBytes).
QByteArray band576(int rows, int firstBlack, int blackBytes)
{
    // The header holds the width in bytes, low byte first: 0x48 is 72, and 72 x 8 = 576 dots. The
    // rows get just the low byte of their count, so a band may have at most 255 of them.
    QByteArray out = hex("1d763000" "4800") + char(rows) + char(0);
    for (int row = 0; row < rows; ++row) {
        QByteArray line(72, char(0));
        // Black is set in whole bytes, so the black part has to start and end on a multiple of
        // eight dots, and firstBlack + blackBytes must not exceed 72.
        for (int i = 0; i < blackBytes; ++i)
            line[firstBlack + i] = char(0xFF);
        out += line;
    }
    return out;
}

// The usual settings of a network printer with a cash drawer. The chunk delay is 0 to keep picture
// jobs quick; tests that need other timeouts or another interface overwrite keys in the returned
// object.
QJsonObject posSettings(quint16 port, int widthPx, const QString& mode)
{
    return {{QStringLiteral("type"), QStringLiteral("pos")},
            {QStringLiteral("name"), QStringLiteral("Кухня")},
            {QStringLiteral("interface"), QStringLiteral("TCP/IP")},
            {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("ip_port"), port},
            {QStringLiteral("type_print"), mode},
            {QStringLiteral("tape_width_pix"), widthPx},
            {QStringLiteral("chunks_delay_ms"), 0},
            {QStringLiteral("connect_timeout_ms"), 4000},
            {QStringLiteral("is_have_cashdraw"), true}};
}

struct Outcome
{
    // Stays false when the wait runs out, which tells a job without an answer from one answered as
    // failed; ok is false in both cases.
    bool finished = false;
    bool ok = false;
    QStringList errors;
};

// Prints the document and waits for its answer.
Outcome printAndWait(SPosPrinter& printer, const QSharedPointer<Printing::AbstractPrintableDocument>& doc)
{
    Outcome outcome;
    // Both handlers are connected before print(), so an answer or error that comes while print()
    // is still running is not lost.
    const auto finished = QObject::connect(&printer, &SPosPrinter::printingFinished, &printer,
                                           [&](QSharedPointer<Printing::AbstractPrintableDocument> done, bool ok) {
                                               // Other documents may be queued on the same printer;
                                               // comparing the pointers keeps their answers out of
                                               // this outcome. Errors carry no document, so all
                                               // that arrive during the wait are collected.
                                               if (done == doc) {
                                                   outcome.finished = true;
                                                   outcome.ok = ok;
                                               }
                                           });
    const auto failed =
        QObject::connect(&printer, &SPosPrinter::error, &printer, [&](QString text) { outcome.errors.append(text); });
    printer.print(doc);
    waitUntil([&] { return outcome.finished; });
    // The handlers hold references to the local outcome. Left connected, they would write to a
    // dead object at the printer's next job.
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    return outcome;
}

// A kitchen ticket of `lines` lines with a barcode at the end.
QSharedPointer<TestDocument> kitchenTicket(int lines)
{
    // The barcode takes 256 x 64 dots and the line count sets the length of the picture, so tests
    // pick the size of a picture job through `lines`.
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("Заказ №1234"), Qt::AlignCenter, true, true).separator();
    for (int i = 1; i <= lines; ++i)
        doc->text(QStringLiteral("%1. Борщ с пампушками x%2").arg(i).arg(i % 3 + 1));
    doc->append(new Printing::DocBarcode("4601234567890", 13, 256, 64, Qt::AlignCenter));
    return doc;
}

// Google Test builds a new fixture for each test, so a test starts with its own emulator, whose
// first job is number 1.
class EscPosPrinting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests may use the port
        // without checking it again.
        if (!emulator.isRunning())
            GTEST_SKIP() << "the printer emulator did not start";
    }

    StubBarcodeRenderer renderer;
    PrinterEmulator emulator;
};

} // namespace

TEST_F(EscPosPrinting, TextDocumentArrivesAsTheCommandSequence)
{
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("text")));
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("Заказ №7"), Qt::AlignCenter, true, true)
        .text(QStringLiteral("Столик 3"))
        .text(QStringLiteral("12:30"), Qt::AlignRight)
        .separator()
        .text(QStringLiteral("Жирный"), Qt::AlignLeft, true, false)
        .text(QStringLiteral("Крупный"), Qt::AlignLeft, false, true);
    // With style 1 the name and the quantity share a line, and the child follows on a line of its
    // own, indented by two spaces. With style 0, two lines below, the name and the value become
    // separate lines, the value aligned right.
    Printing::DocTableRow borsch{QStringLiteral("Борщ"), QStringLiteral("2"), {}, false, false};
    borsch.children.append({QStringLiteral("без сметаны"), QString(), {}, false, false});
    doc->append(new Printing::DocTable(1, {borsch}));
    doc->append(new Printing::DocTable(0, {{QStringLiteral("Итого"), QStringLiteral("350.00 р."), {}, false, false}}));
    // Eight dots make a byte: the left margin is (576 - 16) / 2 = 280 dots, or byte 35, and the 8
    // black columns are one byte. For the barcode it is (576 - 32) / 2 = 272 dots, byte 34, and
    // four black bytes.
    doc->append(new Printing::DocPicture(pngDataUrl(leftBlackImage(16, 8, 8)), 16, 8, Qt::AlignCenter));
    doc->append(new Printing::DocBarcode("4601234567890", 13, 32, 24, Qt::AlignCenter));
    // A code that the renderer cannot draw adds no bytes: the expected job goes from the barcode
    // straight to its end.
    doc->append(new Printing::DocQrCode("unreadable", 40, 40, Qt::AlignCenter));

    const Outcome outcome = printAndWait(printer, doc);
    ASSERT_TRUE(outcome.ok) << outcome.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(emulator.waitJobs(1));

    // The reset comes again after the barcode and the picture, because their start sequence begins
    // with ESC @ and changes the settings that text relies on.
    QByteArray expected = textReset;
    expected += textLine("01", "11", QStringLiteral("Заказ №7"));   // centre, bold and big
    expected += textLine("00", "00", QStringLiteral("Столик 3"));
    expected += textLine("02", "00", QStringLiteral("12:30  "));     // right-aligned: two spaces
    expected += separator(48);                                      // 576 dots: 48 characters
    expected += textLine("00", "10", QStringLiteral("Жирный"));      // bold: double width
    expected += textLine("00", "01", QStringLiteral("Крупный"));     // big: double height
    // The row fills the paper exactly: 4 letters + 43 spaces + 1 digit = 48 characters.
    expected += textLine("00", "00", QStringLiteral("Борщ") + QString(43, QLatin1Char(' ')) + QStringLiteral("2"));
    expected += textLine("00", "00", QStringLiteral("  без сметаны"));
    expected += textLine("00", "00", QStringLiteral("Итого"));
    expected += textLine("02", "00", QStringLiteral("350.00 р.  "));
    // The picture, 16 x 8 with its left half black, centred at dot 280.
    expected += pictureElementStart + band576(8, 35, 1) + textReset;
    // The barcode as the renderer drew it: 32 x 24 black, centred at dot 272.
    expected += pictureElementStart + band576(24, 34, 4) + textReset;
    expected += documentEnd;
    // Hex text keeps a mismatch readable, as the jobs are full of zero and control bytes.
    EXPECT_EQ(emulator.jobBytes(1).toHex(), expected.toHex());

    const QStringList lines = emulator.jobLines(1);
    EXPECT_TRUE(lines.contains(QStringLiteral("codepage 17 PC866")));
    EXPECT_TRUE(lines.contains(QStringLiteral("text \"Заказ №7\""))) << lines.join(QLatin1Char('\n')).toStdString();
    // 72 bytes x 24 rows = 1728: the barcode band as the emulator understood it, a check that does
    // not depend on the bytes written out above.
    EXPECT_TRUE(lines.contains(QStringLiteral("raster m=0 width=576 height=24 bytes=1728")));
    // Guards the index size() - 2 below. The cut has to come before the status request, so that
    // the answer follows the whole ticket.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("cut partial"));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("status-request"))) << lines.last().toStdString();
}

TEST_F(EscPosPrinting, SeparatorsFollowThePaperWidth)
{
    // A character is 12 dots wide: 384 / 12 = 32 and 576 / 12 = 48.
    for (const auto& [widthPx, characters] : {std::pair{384, 32}, std::pair{576, 48}}) {
        SCOPED_TRACE(widthPx);
        emulator.control(QStringLiteral("clear"));
        SPosPrinter printer(posSettings(emulator.port(), widthPx, QStringLiteral("text")));
        auto doc = QSharedPointer<TestDocument>::create(2);
        doc->separator();
        doc->append(new Printing::DocTable(1, {{QStringLiteral("Итого"), QStringLiteral("9"), {}, true, false}}));
        ASSERT_TRUE(printAndWait(printer, doc).ok);
        // The two widths share one emulator, so the job number is asked for instead of being taken
        // as 1; a value that is not positive means that no job came.
        const int job = emulator.lastJobAfter(1);
        ASSERT_GT(job, 0);
        // A bold style-1 row has half as many (double-width) characters.
        const int boldWidth = widthPx / 24;
        // The five letters and the digit take 6 places. On 384 dots the row has 384 / 24 = 16
        // characters, which leaves 10 spaces; on 576 dots it has 24, which leaves 18.
        const QString row = QStringLiteral("Итого") + QString(boldWidth - 6, QLatin1Char(' ')) + QStringLiteral("9");
        EXPECT_EQ(emulator.jobBytes(job).toHex(),
                  (textReset + separator(characters) + textLine("00", "10", row) + documentEnd).toHex());
    }
}

TEST_F(EscPosPrinting, CharactersThatPc866LacksPrintAsTheirStandIns)
{
    // The printed text as the printer decodes it (code page 866); "№" and "ё"
    // are in the page, an emoji has no stand-in and stays a "?".
    const struct
    {
        QString text;
        // The replacements may change the length, as "…" becomes three characters. The emoji is
        // two UTF-16 units but has to give a single question mark.
        QString printed;
    } cases[] = {
        {QStringLiteral("Салат «Цезарь» с курицей"), QStringLiteral("Салат \"Цезарь\" с курицей")},
        {QStringLiteral("Счёт №12 — „Веранда“ ‘у окна’"), QStringLiteral("Счёт №12 - \"Веранда\" 'у окна'")},
        {QStringLiteral("Подача – через 5…10 мин"), QStringLiteral("Подача - через 5...10 мин")},
        {QStringLiteral("Пицца 🍕 350.00₽"), QStringLiteral("Пицца ? 350.00р")},
    };
    // 384 dots give 32 characters to a line; the texts above fit, so none of them is wrapped and
    // each arrives as one text command.
    SPosPrinter printer(posSettings(emulator.port(), 384, QStringLiteral("text")));
    auto doc = QSharedPointer<TestDocument>::create(2);
    for (const auto& c : cases)
        doc->text(c.text);
    // A style-1 row is laid out with the stand-ins: "..." is three characters.
    doc->append(new Printing::DocTable(1, {{QStringLiteral("Итого…"), QStringLiteral("350.00₽"), {}, false, false}}));
    ASSERT_TRUE(printAndWait(printer, doc).ok);
    ASSERT_TRUE(emulator.waitJobs(1));

    QStringList printed;
    // Keeps the text commands alone, in the order of their arrival. Comparing the joined lists
    // then checks order and number as well as the wording.
    for (const QJsonValue& command :
         emulator.control(QStringLiteral("decode 1")).value(QStringLiteral("commands")).toArray())
        if (command.toObject().value(QStringLiteral("cmd")).toString() == QLatin1String("text"))
            printed << command.toObject().value(QStringLiteral("text")).toString();
    QStringList expected;
    for (const auto& c : cases)
        expected << c.printed;
    expected << QStringLiteral("Итого...") + QString(32 - 8 - 7, QLatin1Char(' ')) + QStringLiteral("350.00р");
    EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(EscPosPrinting, PictureModeSendsTheDocumentInRasterChunks)
{
    const auto doc = kitchenTicket(40);
    // The rows in a chunk follow from the width: 22 x 72 = 1584 bytes and 25 x 64 = 1600 bytes of
    // dots. One more row would go past 1600 in both cases.
    for (const auto& [widthPx, rowsPerChunk] : {std::pair{576, 22}, std::pair{512, 25}}) {
        SCOPED_TRACE(widthPx);
        emulator.control(QStringLiteral("clear"));
        SPosPrinter printer(posSettings(emulator.port(), widthPx, QStringLiteral("image")));
        ASSERT_TRUE(printAndWait(printer, doc).ok);
        const int job = emulator.lastJobAfter(1);
        ASSERT_GT(job, 0);
        const QByteArray bytes = emulator.jobBytes(job);
        ASSERT_TRUE(bytes.startsWith(pictureModeStart));
        ASSERT_TRUE(bytes.endsWith(pictureModeEnd + statusRequest));

        const int rowBytes = widthPx / 8;
        // GS v 0, then the width in bytes and the height in rows, both as low byte and high byte.
        // The high bytes are zero because 72, 64, 22 and 25 fit in one byte.
        const QByteArray fullHeader = hex("1d763000") + char(rowBytes) + char(0) + char(rowsPerChunk) + char(0);
        const qsizetype chunk = 8 + qsizetype(rowBytes) * rowsPerChunk;
        const qsizetype body = bytes.size() - pictureModeStart.size() - pictureModeEnd.size() - statusRequest.size();
        // The division drops a shorter last chunk, whose header has another row count and is
        // therefore not compared with fullHeader.
        const qsizetype fullChunks = body / chunk;
        // Without a lower bound the loop below could pass without having looked at a single
        // header.
        ASSERT_GT(fullChunks, 10);
        for (qsizetype i = 0; i < fullChunks; ++i)
            ASSERT_EQ(bytes.mid(pictureModeStart.size() + i * chunk, 8).toHex(), fullHeader.toHex()) << i;

        int rows = 0;
        int blackDots = 0;
        for (const QJsonValue& command :
             emulator.control(QStringLiteral("decode %1").arg(job)).value(QStringLiteral("commands")).toArray()) {
            const QJsonObject raster = command.toObject();
            if (raster.value(QStringLiteral("cmd")).toString() != QLatin1String("raster"))
                continue;
            EXPECT_EQ(raster.value(QStringLiteral("width_dots")).toInt(), widthPx);
            rows += raster.value(QStringLiteral("height")).toInt();
            blackDots += raster.value(QStringLiteral("black_dots")).toInt();
        }
        // Taking 8 header bytes per chunk off the body must leave exactly the dots. For 100 rows
        // of 72 bytes, the body is 7200 + 5 x 8 = 7240; 7240 / 1592 gives 4 full chunks and a
        // remainder, hence 5 headers, and 7240 - 40 = 7200 again.
        EXPECT_EQ(qsizetype(rows) * rowBytes, body - (fullChunks + (body % chunk ? 1 : 0)) * 8);
        EXPECT_GT(blackDots, 1000) << "the ticket's text and barcode are on the paper";
    }
}

TEST_F(EscPosPrinting, DrawerPulseGoesOnItsOwnConnection)
{
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("text")));
    ASSERT_TRUE(printer.canOpenCashdraw());
    EXPECT_TRUE(printer.openCashdrawer());
    ASSERT_TRUE(emulator.waitJobs(1));
    // ESC p 0 with the times 0x19 and 0xfa, counted in units of 2 ms: 25 x 2 = 50 ms on and 250 x
    // 2 = 500 ms off. The pulse is the whole job, with no reset before it and no status request
    // after it.
    EXPECT_EQ(emulator.jobBytes(1).toHex(), QByteArray("1b700019fa"));
    EXPECT_EQ(emulator.jobLines(1), QStringList{QStringLiteral("drawer pin=2 on=50ms off=500ms")});
}

TEST_F(EscPosPrinting, QueuedDocumentsPrintInOrderEachOnItsConnection)
{
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("text")));
    printer.setPauses(0, 0);
    auto first = QSharedPointer<TestDocument>::create(4);
    first->text(QStringLiteral("первый"));
    auto second = QSharedPointer<TestDocument>::create(4);
    second->text(QStringLiteral("второй"));
    QList<std::pair<QSharedPointer<Printing::AbstractPrintableDocument>, bool>> answers;
    QObject::connect(&printer, &SPosPrinter::printingFinished, &printer,
                     [&](QSharedPointer<Printing::AbstractPrintableDocument> doc, bool ok) { answers.append({doc, ok}); });
    printer.print(first);
    printer.print(second);
    // State 2 means that work is pending, state 1 that the printer is ready again. print() returns
    // before the documents are out, so the second call finds the first one unfinished and has to
    // queue.
    EXPECT_EQ(printer.state(), 2);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].first, first);
    EXPECT_EQ(answers[1].first, second);
    EXPECT_TRUE(answers[0].second && answers[1].second);
    // Two jobs on the emulator mean two connections. Their numbers follow the order of arrival, so
    // the texts below also prove the order on paper.
    ASSERT_TRUE(emulator.waitJobs(2));
    EXPECT_TRUE(emulator.jobBytes(1).contains(cp866(QStringLiteral("первый"))));
    EXPECT_TRUE(emulator.jobBytes(2).contains(cp866(QStringLiteral("второй"))));
    // The last answer may come a little before the printer has returned to state 1, hence a wait
    // and not a plain comparison.
    EXPECT_TRUE(waitUntil([&] { return printer.state() == 1; }));
}

TEST_F(EscPosPrinting, RefusedConnectionFailsAndTheJobRepeats)
{
    emulator.control(QStringLiteral("refuse"));
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("text")));
    printer.setPauses(0, 0);
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("Повтор"));
    const Outcome refused = printAndWait(printer, doc);
    EXPECT_FALSE(refused.ok);
    // One failure gives one error text; a second one would show the user the same problem twice.
    // The text has to name the address and port, so that the printer can be found.
    ASSERT_EQ(refused.errors.size(), 1);
    EXPECT_TRUE(refused.errors[0].contains(QStringLiteral("127.0.0.1:%1").arg(emulator.port())))
        << refused.errors[0].toStdString();

    emulator.control(QStringLiteral("resume"));
    // The failed job is answered before the printer is necessarily idle again, so the repeat waits
    // for state 1.
    waitUntil([&] { return printer.state() == 1; });
    ASSERT_TRUE(printAndWait(printer, doc).ok);
    // The refused attempt left no job behind, so the repeat is job 1.
    ASSERT_TRUE(emulator.waitJobs(1));
    EXPECT_EQ(emulator.jobBytes(1).toHex(),
              (textReset + textLine("00", "00", QStringLiteral("Повтор")) + documentEnd).toHex());
}

// The process at its thread limit: a document for which the drawing thread
// cannot be made fails at once with an error, without a connection; once
// threads can be made again the next document prints.
TEST_F(EscPosPrinting, ADocumentWithoutADrawingThreadFailsAndTheNextPrints)
{
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("text")));
    printer.setPauses(0, 0);
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("Без потока"));
    {
        // The refusal lasts as long as this object. The inner block ends it before the second
        // print, which needs a drawing thread.
        const ThreadRefusal refusal;
        const Outcome refused = printAndWait(printer, doc);
        // Checked before ok, because a document that hangs would also leave ok false and pass for
        // a proper failure.
        ASSERT_TRUE(refused.finished) << "the document waits for a thread";
        EXPECT_FALSE(refused.ok);
        ASSERT_EQ(refused.errors.size(), 1);
        EXPECT_FALSE(refused.errors[0].isEmpty());
    }
    // Proves that the refusal really met a request for a thread. A drawing thread left over from
    // an earlier test would not be requested again, and the case would then prove nothing.
    ASSERT_GT(ThreadRefusal::refused(), 0) << "the drawing thread was already there: run this case on its own";
    EXPECT_EQ(emulator.control(QStringLiteral("status")).value(QStringLiteral("accepted")).toInt(), 0)
        << "nothing connected";

    ASSERT_TRUE(waitUntil([&] { return printer.state() == 1; }));
    const Outcome printed = printAndWait(printer, doc);
    ASSERT_TRUE(printed.ok) << printed.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(emulator.waitJobs(1));
    EXPECT_EQ(emulator.jobBytes(1).toHex(),
              (textReset + textLine("00", "00", QStringLiteral("Без потока")) + documentEnd).toHex());
}

TEST_F(EscPosPrinting, StalledOrDroppedPrinterFailsTheJobWhichThenRepeats)
{
    // The picture of a long ticket is far more than the socket buffers hold
    // once the printer's receive buffer is small.
    const auto doc = kitchenTicket(60);
    QJsonObject settings = posSettings(emulator.port(), 576, QStringLiteral("image"));
    // Keeps the stalled case short: the printer gives up 300 ms after the data stops moving
    // instead of waiting for its usual limit.
    settings.insert(QStringLiteral("write_timeout_ms"), 300);
    SPosPrinter printer(settings);
    printer.setPauses(0, 0);
    emulator.control(QStringLiteral("rcvbuf 4096"));

    struct Fault
    {
        // The command goes to the emulator as it stands; the reason is a part of the error text
        // that the user has to see. An orderly close and a reset must lead to the same reason.
        const char* command;
        const char* reason;
    };
    for (const Fault fault : {Fault{"stall 2000 1", "перестал принимать данные"},
                              Fault{"drop 3000 1", "разорвал соединение"},
                              Fault{"drop 3000 1 reset", "разорвал соединение"}}) {
        SCOPED_TRACE(fault.command);
        emulator.control(QStringLiteral("clear"));
        emulator.control(QString::fromLatin1(fault.command));
        const Outcome failed = printAndWait(printer, doc);
        EXPECT_FALSE(failed.ok);
        ASSERT_EQ(failed.errors.size(), 1);
        EXPECT_TRUE(failed.errors[0].contains(QString::fromUtf8(fault.reason))) << failed.errors[0].toStdString();
        // A stalled connection would otherwise stay open on the emulator's side while the job is
        // repeated.
        emulator.control(QStringLiteral("close-all"));
        waitUntil([&] { return printer.state() == 1; });

        // The fault was for one connection: the repeated job prints whole.
        const Outcome repeated = printAndWait(printer, doc);
        ASSERT_TRUE(repeated.ok) << repeated.errors.join(QLatin1Char('\n')).toStdString();
        // Two jobs are expected since "clear": the broken attempt and its repeat. The last one is
        // the repeat.
        const int job = emulator.lastJobAfter(2);
        ASSERT_GT(job, 0);
        const QByteArray bytes = emulator.jobBytes(job);
        EXPECT_TRUE(bytes.startsWith(pictureModeStart));
        EXPECT_TRUE(bytes.endsWith(pictureModeEnd + statusRequest));
        // Start and end alone would also match a ticket with its middle missing. 100000 bytes are
        // about 62 chunks of 1592 bytes, or some 1380 rows.
        EXPECT_GT(bytes.size(), 100000);
        waitUntil([&] { return printer.state() == 1; });
    }
}

// A short ticket fits in the socket buffers even when the printer reads
// nothing, so only its answer to the status request tells that it took the
// ticket: no answer, an off-line answer or a dropped connection is a failure.
TEST_F(EscPosPrinting, ATicketCountsAsPrintedOnlyWhenThePrinterAnswersItsStatus)
{
    QJsonObject settings = posSettings(emulator.port(), 576, QStringLiteral("text"));
    settings.insert(QStringLiteral("write_timeout_ms"), 300);
    SPosPrinter printer(settings);
    printer.setPauses(0, 0);
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("Заказ №5")).text(QStringLiteral("Борщ x2"));

    struct Case
    {
        const char* setUp;
        const char* reason; // empty: printed
    };
    // "stall 0 1" takes no data and "answers off" takes it but stays silent; the user gets the
    // same reason for both. Paper running low is a warning, so that ticket still counts as
    // printed.
    for (const Case& c : {Case{"normal", ""}, Case{"stall 0 1", "не ответил на запрос состояния"},
                          Case{"answers off", "не ответил на запрос состояния"},
                          Case{"set-status offline", "не в сети"}, Case{"set-status paper-near-end", ""},
                          Case{"drop 30 1", "разорвал соединение"}}) {
        SCOPED_TRACE(c.setUp);
        emulator.control(QStringLiteral("clear"));
        // The emulator's settings outlast a case: without these three commands "answers off" would
        // still hold in the cases after it. The command of the case itself comes last, or it would
        // be undone.
        emulator.control(QStringLiteral("normal"));
        emulator.control(QStringLiteral("answers on"));
        emulator.control(QStringLiteral("set-status ok"));
        emulator.control(QString::fromLatin1(c.setUp));
        const Outcome outcome = printAndWait(printer, doc);
        emulator.control(QStringLiteral("close-all"));
        waitUntil([&] { return printer.state() == 1; });
        if (!*c.reason) {
            EXPECT_TRUE(outcome.ok) << outcome.errors.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        EXPECT_FALSE(outcome.ok);
        // A failed status check reports once, as a failed connection does.
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_TRUE(outcome.errors[0].contains(QString::fromUtf8(c.reason))) << outcome.errors[0].toStdString();
    }
}

// Only a status byte of a printer status's form (0xx1xx10) counts as an
// answer: any other byte fails the job, whatever its off-line bit says.
TEST(EscPosStatus, OnlyAByteOfThePrinterStatusFormCountsAsPrinted)
{
    struct Case
    {
        char status;
        bool printed;
    };
    // 0x12 and 0x16 have the form and a clear off-line bit (0x08). 0x1a has the form with that bit
    // set. In 0x00, 0x41 and 0xe0 the off-line bit is clear, so a check of that bit alone would
    // wrongly accept them; 0xff fails on both counts.
    for (const Case& c : {Case{0x12, true}, Case{0x16, true}, Case{0x1a, false}, Case{0x00, false},
                          Case{0x41, false}, Case{char(0xe0), false}, Case{char(0xff), false}}) {
        SCOPED_TRACE(int(quint8(c.status)));
        // A bare server replaces the emulator here, because the test chooses the raw answer byte.
        // Listening without a port lets the system pick a free one, which posSettings() then gets.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
                // TCP may deliver the job in pieces, even with the status request split in two.
                // Collecting everything and looking at the end works however the bytes are
                // divided.
                received += peer->readAll();
                if (received.endsWith(statusRequest))
                    peer->write(QByteArray(1, c.status));
            });
        });
        SPosPrinter printer(posSettings(server.serverPort(), 576, QStringLiteral("text")));
        printer.setPauses(0, 0);
        auto doc = QSharedPointer<TestDocument>::create(4);
        doc->text(QStringLiteral("Заказ №5"));
        const Outcome outcome = printAndWait(printer, doc);
        // Makes sure that a failure comes from the answer byte and not from a job that never
        // arrived in full.
        EXPECT_TRUE(received.endsWith(statusRequest)) << "the job and the status request reached the printer";
        EXPECT_EQ(outcome.ok, c.printed) << outcome.errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(EscPosPrinting, UnknownPrintModeIsAFailureWithoutAConnection)
{
    SPosPrinter printer(posSettings(emulator.port(), 576, QStringLiteral("html")));
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("x"));
    const Outcome outcome = printAndWait(printer, doc);
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(outcome.errors.size(), 1);
    // The error names the mode it does not know, so that the wrong setting can be recognised.
    EXPECT_TRUE(outcome.errors[0].contains(QStringLiteral("html")));
    // The mode has to be checked before connecting: a connection opened for nothing would keep
    // other users of the printer waiting.
    EXPECT_EQ(emulator.control(QStringLiteral("status")).value(QStringLiteral("accepted")).toInt(), 0)
        << "nothing connected";

    // An EGAIS receipt always goes as a picture, whatever the mode.
    auto egais = QSharedPointer<TestDocument>::create(129);
    egais->text(QStringLiteral("ЕГАИС"));
    // The settings say "text", so a job that begins like a picture shows that the document type
    // wins over the mode. The failed attempt made no connection, which is why this is job 1.
    SPosPrinter textPrinter(posSettings(emulator.port(), 576, QStringLiteral("text")));
    ASSERT_TRUE(printAndWait(textPrinter, egais).ok);
    ASSERT_TRUE(emulator.waitJobs(1));
    EXPECT_TRUE(emulator.jobBytes(1).startsWith(pictureModeStart));
}

// The printer form's check ("Сохранить и проверить") of a printer at a host
// that never answers: the test page given up ("Отмена") once the printer is
// at its host is answered at once as not printed, without an error text,
// while another printer's page at a like host still waits there; the given-up
// printer lets go of its host and is idle again. The page left alone ends by
// itself with its reason.
TEST(EscPosPrinter, ACheckAtAHostThatNeverAnswersEndsOnCancelAndByItself)
{
    using DocPtr = QSharedPointer<Printing::AbstractPrintableDocument>;
    for (const SilentHost::Kind kind : {SilentHost::Silent, SilentHost::NeverAccepts}) {
        SCOPED_TRACE(kind == SilentHost::Silent ? "a host that takes the connection" : "a host that never takes it");
        SilentHost leftHost(kind);
        SilentHost cancelledHost(kind);
        ASSERT_NE(leftHost.port(), 0);
        ASSERT_NE(cancelledHost.port(), 0);
        // Both timeouts are 10 s: long enough for the check to be cancelled while the other page
        // still waits, and far below the 90 s limits of the waits, so the page left alone ends by
        // itself in time.
        const auto settingsAt = [](quint16 port) {
            QJsonObject settings = posSettings(port, 576, QStringLiteral("text"));
            settings.insert(QStringLiteral("connect_timeout_ms"), 10000);
            settings.insert(QStringLiteral("write_timeout_ms"), 10000);
            return settings;
        };
        SPosPrinter left(settingsAt(leftHost.port()));
        SPosPrinter cancelled(settingsAt(cancelledHost.port()));
        left.setPauses(0, 0);
        cancelled.setPauses(0, 0);
        QStringList order;
        QStringList errors;
        // Both flags start as true, so the checks for false below pass only after the handler has
        // stored a failure.
        bool cancelledOk = true;
        bool leftOk = true;
        // The handlers live on after this lambda returns. They therefore copy `name`, a parameter,
        // and refer to `order`, `errors` and the flags, which belong to the loop body.
        const auto watch = [&](SPosPrinter& printer, const QString& name, bool& ok) {
            QObject::connect(&printer, &SPosPrinter::printingFinished, &printer,
                             [&order, &ok, name](const DocPtr&, bool printed) {
                                 order << name;
                                 ok = printed;
                             });
            QObject::connect(&printer, &SPosPrinter::error, &printer,
                             [&errors, name](const QString& text) { errors << name + QStringLiteral(": ") + text; });
        };
        watch(left, QStringLiteral("left alone"), leftOk);
        watch(cancelled, QStringLiteral("cancelled"), cancelledOk);
        // Builds a new document per call, so the two printers never share one.
        const auto page = [] {
            auto doc = QSharedPointer<TestDocument>::create(1);
            doc->text(QStringLiteral("Тестовая страница"));
            return doc;
        };

        left.print(page());
        // Also stops when a page has already ended, instead of sitting out the full 90 s; the
        // check of `order` below then reports it.
        ASSERT_TRUE(waitUntil([&] { return leftHost.reached() || !order.isEmpty(); }, 90000));
        const auto given = page();
        // cancelPrint() takes a plain pointer. Keeping the shared pointer in `given` holds the
        // document alive until then and names exactly this page.
        cancelled.print(given);
        ASSERT_TRUE(waitUntil([&] { return cancelledHost.reached() || !order.isEmpty(); }, 90000));
        ASSERT_TRUE(order.isEmpty()) << "a page ended before the check was given up";

        cancelled.cancelPrint(given.data());
        ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }, 90000));
        // The cancelled page was sent second but has to be answered first, since the other one is
        // still waiting for its timeout.
        EXPECT_EQ(order, QStringList({QStringLiteral("cancelled"), QStringLiteral("left alone")}));
        EXPECT_FALSE(cancelledOk);
        EXPECT_FALSE(leftOk);
        // The single text belongs to the page left alone. A cancelled check adds none, because the
        // user ended it on purpose.
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("left alone: ")));
        EXPECT_TRUE(errors[0].contains(QStringLiteral("127.0.0.1:%1").arg(leftHost.port())))
            << errors[0].toStdString();
        // The answer to a cancel comes at once and may be ahead of the closing of the connection,
        // so the release of the host and the idle state are waited for separately.
        EXPECT_TRUE(waitUntil([&] { return cancelledHost.released(); }, 90000));
        EXPECT_TRUE(waitUntil([&] { return cancelled.state() == 1 && cancelled.isIdle(); }, 90000));
    }
}

TEST(EscPosPrinter, SettingsAsTheFormStoresThem)
{
    QJsonObject settings = posSettings(9100, 576, QStringLiteral("text"));
    // 70000 is above 65535, the most that 16 bits hold; cut down, it would become 70000 - 65536 =
    // 4464.
    settings.insert(QStringLiteral("connect_timeout_ms"), 70000);
    const SPosPrinter printer(settings);
    EXPECT_EQ(printer.connectTimeoutMs(), 70000); // not cut to 16 bits
    EXPECT_TRUE(printer.isShared());

    // posSettings() itself writes 4000, so the key has to go before the same 4000 can prove to be
    // the default.
    settings.remove(QStringLiteral("connect_timeout_ms"));
    // The width may also be stored as a text, and it has to be read as the number 384 all the
    // same.
    settings.insert(QStringLiteral("tape_width_pix"), QStringLiteral("384"));
    const SPosPrinter older(settings);
    EXPECT_EQ(older.connectTimeoutMs(), 4000);
    EXPECT_EQ(older.paperWidthPx(), 384);
}

TEST(EscPosPrinter, BluetoothWithoutAnAdapterIsNotAvailable)
{
    if (Printing::BluetoothPrinterLink::isAvailable())
        GTEST_SKIP() << "this system has a Bluetooth adapter; the test never calls a real device";
    QJsonObject settings = posSettings(0, 576, QStringLiteral("text"));
    settings.insert(QStringLiteral("interface"), QStringLiteral("Bluetooth"));
    settings.insert(QStringLiteral("MACAddress"), QStringLiteral("00:11:22:33:44:55"));
    SPosPrinter printer(settings);
    auto doc = QSharedPointer<TestDocument>::create(4);
    doc->text(QStringLiteral("x"));
    // No emulator is involved: the answer has to come from the missing adapter alone, as a normal
    // failed job with one error text.
    const Outcome outcome = printAndWait(printer, doc);
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], QStringLiteral("Bluetooth недоступен на этом устройстве"));
}
