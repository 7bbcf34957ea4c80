// Benchmark escpos-ticket: a 40-line kitchen ticket with a barcode, printed
// as one picture on an ESC/POS printer (the printer emulator on 127.0.0.1):
// the document drawn through its HTML form, dithered, packed into raster
// commands and sent until the printer has read every byte and answered the
// real-time status request as on line (when a job counts as printed).
//
// Floor, measured in the same run: the same lines and barcode drawn straight
// with QPainter into an image of the same size, whose bytes go to the same
// printer over a bare socket, in the form a receipt printer takes a picture
// in: one bit per dot (Qt's own conversion, rows copied as they are) in
// raster commands of the same height as the printer's, then the same status
// request, until the printer answers it: so the printer has the same work
// with both; no document layout, no pieces, no checks.
//
// Last line: BENCH escpos-ticket: <ms> ms floor <ms> ms ratio <r> goal <= 2

#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/ibarcoderenderer.h"
#include "devices/printing/printers/sposprinter.h"

#include "benchreport.h"
#include "benchsize.h"
#include "benchwait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Lines = 40;
constexpr int PaperDots = 576;
const int Runs = bench::benchSize("escpos-ticket", 25); // tickets printed
constexpr int Warmup = 3;
constexpr double Goal = 2.0;

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "escpos-ticket: %s\n", why);
    std::exit(1);
}

QString line(int i)
{
    return QStringLiteral("%1. Борщ с пампушками и сметаной x%2").arg(i).arg(i % 3 + 1);
}

// Bars of the payload's bits: a stand-in for the product's barcode renderer.
class BarsRenderer : public Printing::IBarcodeRenderer
{
public:
    QImage renderQrCode(const QByteArray& text, int width, int height) override
    {
        return renderBarcode(text, 0, width, height);
    }
    QImage renderBarcode(const QByteArray& text, int, int width, int height) override
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const int bits = int(text.size()) * 8;
        for (int bit = 0; bit < bits; ++bit) {
            if (text.at(bit / 8) & (1 << (bit % 8)))
                painter.fillRect(bit * width / bits, 0, qMax(1, width / bits), height, Qt::black);
        }
        return image;
    }
};

class KitchenTicket : public Printing::AbstractPrintableDocument
{
public:
    KitchenTicket() : AbstractPrintableDocument(4, QStringLiteral("₽"))
    {
        append(new Printing::DocText(QStringLiteral("Заказ №1234, стол 7"), Qt::AlignCenter, true, true));
        append(new Printing::DocLine());
        for (int i = 1; i <= Lines; ++i)
            append(new Printing::DocText(line(i)));
        append(new Printing::DocBarcode("4601234567890", 13, 384, 96, Qt::AlignCenter));
    }
    QFuture<void> init() override { return QtFuture::makeReadyFuture(); }
};

void runUntil(const std::function<bool()>& done)
{
    if (!bench::runEventsUntil(done, 60000))
        fail("no answer within a minute");
}

// The printer emulator, started for the run; its control port comes back in
// `control`.
quint16 startEmulator(QProcess& emulator, quint16& control)
{
    emulator.start(QStringLiteral("python3"), {QStringLiteral(VL_PRINTER_EMULATOR_SCRIPT), QStringLiteral("--kind"),
                                               QStringLiteral("escpos"), QStringLiteral("--quiet")});
    QByteArray out;
    quint16 port = 0;
    runUntil([&] {
        out += emulator.readAllStandardOutput();
        for (const QByteArray& text : out.split('\n')) {
            if (text.startsWith("LISTENING "))
                port = quint16(text.mid(10).trimmed().toUInt());
            if (text.startsWith("CONTROL "))
                control = quint16(text.mid(8).trimmed().toUInt());
        }
        if (emulator.state() == QProcess::NotRunning)
            fail("the printer emulator did not start");
        return port != 0 && control != 0;
    });
    return port;
}

// Waits, outside the timed part, until the emulator has taken in and decoded
// every job so far, so that one run never pays for the decoding of another.
void settle(quint16 control, int jobs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), control);
    if (!socket.waitForConnected(10000))
        fail("no control connection");
    socket.write(QStringLiteral("wait-jobs %1 30000\n").arg(jobs).toLatin1());
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(30000))
            fail("the emulator did not answer");
        answer += socket.readAll();
    }
    if (!answer.contains("\"ok\": true"))
        fail("the emulator did not end the jobs");
}

// The floor: the same lines drawn straight into an image of the ticket's size.
QImage drawTicket(const QSize& size, const QImage& barcode)
{
    QImage image(size, QImage::Format_RGB16);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(23);
    painter.setFont(font);
    const int lineHeight = QFontMetrics(font).height();
    int y = 0;
    QFont title = font;
    title.setBold(true);
    title.setPixelSize(46);
    painter.setFont(title);
    painter.drawText(QRect(0, y, size.width(), 2 * lineHeight), Qt::AlignHCenter, QStringLiteral("Заказ №1234, стол 7"));
    y += 2 * lineHeight;
    painter.fillRect(0, y + 4, size.width(), 2, Qt::black);
    y += 10;
    painter.setFont(font);
    for (int i = 1; i <= Lines; ++i, y += lineHeight)
        painter.drawText(0, y + QFontMetrics(font).ascent(), line(i));
    painter.drawImage((size.width() - barcode.width()) / 2, y, barcode);
    return image;
}

// Sends the bytes over a bare socket, then the printer's real-time status
// request (DLE EOT 1), and waits for its answer: the printer has read the
// whole job and says it is on line, which is when the printer counts a job
// as printed.
void sendBare(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        fail("the floor could not connect");
    socket.write(bytes + QByteArray::fromHex("100401"));
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(10000))
            fail("the printer did not answer the floor's status request");
    }
    if (socket.read(1).at(0) & 0x08)
        fail("the printer said it is off line");
    socket.disconnectFromHost();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BarsRenderer renderer;
    Printing::setBarcodeRenderer(&renderer);
    QProcess emulator;
    quint16 control = 0;
    const quint16 port = startEmulator(emulator, control);

    const auto ticket = QSharedPointer<KitchenTicket>::create();
    Printing::SPosPrinter printer({{QStringLiteral("type"), QStringLiteral("pos")},
                                   {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                                   {QStringLiteral("ip_port"), port},
                                   {QStringLiteral("type_print"), QStringLiteral("image")},
                                   {QStringLiteral("tape_width_pix"), PaperDots},
                                   {QStringLiteral("chunks_delay_ms"), 0}});
    printer.setPauses(0, 0);
    const QSize ticketSize = ticket->toImage(PaperDots, QImage::Format_RGB16).size();
    const QImage barcode = renderer.renderBarcode("4601234567890", 13, 384, 96);

    std::vector<double> runs;
    std::vector<double> floors;
    for (int i = 0; i < Warmup + Runs; ++i) {
        bool answered = false;
        bool printed = false;
        const auto connection = QObject::connect(&printer, &Printing::SPosPrinter::printingFinished,
                                                 [&](QSharedPointer<Printing::AbstractPrintableDocument>, bool ok) {
                                                     answered = true;
                                                     printed = ok;
                                                 });
        QElapsedTimer timer;
        timer.start();
        printer.print(ticket);
        runUntil([&] { return answered; });
        const double ticketMs = timer.nsecsElapsed() / 1e6;
        QObject::disconnect(connection);
        if (!printed)
            fail("the ticket was not printed");
        runUntil([&] { return printer.state() == 1; });
        settle(control, 2 * i + 1);

        timer.restart();
        const QImage image = drawTicket(ticketSize, barcode).convertToFormat(QImage::Format_Mono);
        const int rowBytes = PaperDots / 8;
        const int bandRows = 1600 / rowBytes;
        QByteArray dots;
        dots.reserve(qsizetype(image.height()) * (rowBytes + 1));
        for (int top = 0; top < image.height(); top += bandRows) {
            const int rows = qMin(bandRows, image.height() - top);
            dots.append(QByteArray::fromHex("1d763000")).append(char(rowBytes)).append(char(0));
            dots.append(char(rows)).append(char(0));
            for (int y = top; y < top + rows; ++y)
                dots.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
        }
        sendBare(port, dots);
        const double floorMs = timer.nsecsElapsed() / 1e6;
        settle(control, 2 * i + 2);
        if (i >= Warmup) {
            runs.push_back(ticketMs);
            floors.push_back(floorMs);
        }
    }
    emulator.terminate();
    emulator.waitForFinished(5000);

    const double value = bench::median(runs);
    const double floor = bench::median(floors);
    std::printf("escpos-ticket: %d runs, ticket %dx%d dots, median %.3f ms (min %.3f), floor median %.3f ms (min %.3f)\n",
                Runs, ticketSize.width(), ticketSize.height(), value, *std::min_element(runs.begin(), runs.end()),
                floor, *std::min_element(floors.begin(), floors.end()));
    bench::benchLine(bench::benchLabel("escpos-ticket", Runs).c_str(), value, floor, "ms", Goal);
    return 0;
}
