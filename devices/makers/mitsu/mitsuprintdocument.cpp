#include "devices/makers/mitsu/mitsuprintdocument.h"

#include "devices/kkt/tasks/printtask.h"
#include "devices/makers/mitsu/mitsucommandwriter.h"
#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/shared/codepagetext.h"

namespace Mitsu {

namespace {

constexpr int AlignLeft = 1;
constexpr int AlignRight = 2;
constexpr int AlignCentre = 132;
// The characters of a printed line, as table rows are padded to.
constexpr int LineWidth = 50;
// The longest text the register takes in one text command: a longer one is
// refused ("Длина строки слишком большая") and the document with it.
constexpr int RegisterTextLimit = 256;

PrintForm form(const QString& text, int alignment, bool bold, bool large)
{
    PrintForm result;
    result.text = text;
    result.alignment = alignment;
    result.bold = bold;
    result.large = large;
    return result;
}

// The text as the register takes it: as it is when it is within the
// register's limit, else as lines of the printed line's width, broken at
// spaces where a word fits (the spaces at a break dropped) and within a word
// where none does.
QStringList registerLines(const QString& text)
{
    if (text.toUcs4().size() <= RegisterTextLimit)
        return {text};
    QStringList lines;
    QString rest = text;
    while (rest.size() > LineWidth) {
        int cut = int(rest.lastIndexOf(QLatin1Char(' '), LineWidth));
        while (cut > 0 && rest.at(cut - 1) == QLatin1Char(' '))
            --cut;
        if (cut <= 0) {
            cut = LineWidth;
            if (rest.at(cut - 1).isHighSurrogate())
                --cut;
        }
        lines << rest.left(cut);
        int next = cut;
        while (next < rest.size() && rest.at(next) == QLatin1Char(' '))
            ++next;
        rest = rest.mid(next);
    }
    if (!rest.isEmpty())
        lines << rest;
    return lines;
}

// The text commands of one printed text: one, or one per line of a text too
// long for the register.
void appendForm(QList<QByteArray>& commands, const PrintForm& form)
{
    PrintForm line = form;
    for (const QString& text : registerLines(form.text)) {
        line.text = text;
        commands.append(PrintDocument::formCommand(line));
    }
}

} // namespace

QList<QByteArray> PrintDocument::commands(const Kkt::PrintTask& task)
{
    // The register has no picture command here, so a document meant to be
    // printed as a picture is printed as its lines too: an empty document
    // would leave the tape blank and still be answered as printed.
    QList<QByteArray> result{QByteArrayLiteral("<DO CHECK='TXT'/>")};
    if (task.document)
        result.append(lineCommands(task.document->elements));
    result.append(QByteArrayLiteral("<DO CHECK='CLOSE'/>"));
    result.append(QByteArrayLiteral("<PRINT/>"));
    return result;
}

QList<QByteArray> PrintDocument::lineCommands(const QList<Printing::DocElement*>& elements)
{
    QList<QByteArray> result;
    for (const Printing::DocElement* element : elements) {
        switch (element->kind) {
        case Printing::Text: {
            const auto& line = static_cast<const Printing::DocText&>(*element);
            appendForm(result, form(line.text, line.alignment, line.bold, line.big));
            break;
        }
        case Printing::Line:
            result.append(lineCommand(3));
            break;
        case Printing::Table: {
            const auto& table = static_cast<const Printing::DocTable&>(*element);
            for (const Printing::DocTableRow& row : table.rows)
                appendTableRow(result, row, table.style, 0);
            break;
        }
        case Printing::Barcode: {
            const auto& line = static_cast<const Printing::DocBarcode&>(*element);
            BarcodeForm barcode;
            barcode.data = QString::fromUtf8(line.text);
            barcode.number = barcodeNumber(line.type);
            barcode.y = line.height >= 1 ? qMin(line.height, 255) : 60;
            result.append(barcodeCommand(barcode));
            break;
        }
        case Printing::QrCode: {
            const auto& line = static_cast<const Printing::DocQrCode&>(*element);
            QrCodeForm qr;
            qr.data = QString::fromUtf8(line.text);
            qr.alignment = line.alignment == AlignLeft    ? QStringLiteral("0")
                           : line.alignment == AlignRight ? QStringLiteral("2")
                                                          : QStringLiteral("1");
            result.append(qrCodeCommand(qr));
            break;
        }
        default:
            break;
        }
    }
    return result;
}

void PrintDocument::appendTableRow(QList<QByteArray>& commands, const Printing::DocTableRow& row, int layout, int depth)
{
    const QString indent(2 * depth, QLatin1Char(' '));
    if (layout == 1) {
        const QString left = indent + row.name;
        QString text;
        if (row.value.isEmpty())
            text = left;
        else if (left.isEmpty())
            text = row.value;
        else
            text = left + QString(qMax(LineWidth - int(left.size()) - int(row.value.size()), 1), QLatin1Char(' '))
                   + row.value;
        appendForm(commands, form(text, AlignLeft, row.bold, row.big));
    } else {
        if (!row.name.isEmpty())
            appendForm(commands, form(indent + row.name, AlignLeft, row.bold, row.big));
        if (!row.value.isEmpty())
            appendForm(commands, form(row.value, AlignRight, row.bold, row.big));
    }
    for (const Printing::DocTableRow& child : row.children)
        appendTableRow(commands, child, layout, depth + 1);
}

QString PrintDocument::formCode(const PrintForm& form)
{
    const QChar alignment = form.alignment == AlignCentre  ? QLatin1Char('1')
                            : form.alignment == AlignRight ? QLatin1Char('2')
                                                           : QLatin1Char('0');
    QString code = QStringLiteral("0");
    code += form.bold ? QLatin1Char('2') : QLatin1Char('1');
    code += form.large ? QLatin1Char('2') : QLatin1Char('1');
    code += QLatin1String("10");
    return code + alignment;
}

QByteArray PrintDocument::formCommand(const PrintForm& form)
{
    // The register prints in code page 1251, which has no rouble sign: the
    // stand-ins of the printers' table go in its place (the letter "р").
    static const KktPrintingShared::CodePageText windows1251("Windows-1251");
    return CommandWriter(QStringLiteral("ADD"))
        .attribute(QStringLiteral("FORM"), formCode(form))
        .text(QStringLiteral("TEXT"), windows1251.fitted(form.text))
        .command();
}

QByteArray PrintDocument::lineCommand(int style)
{
    return QStringLiteral("<ADD LINE='%1'/>").arg(style).toUtf8();
}

QByteArray PrintDocument::barcodeCommand(const BarcodeForm& form)
{
    return CommandWriter(QStringLiteral("ADD"))
        .attribute(QStringLiteral("BAR"), QString::number(form.number))
        .attribute(QStringLiteral("X"), QString::number(form.x))
        .attribute(QStringLiteral("Y"), QString::number(form.y))
        .text(QStringLiteral("VAL"), form.data)
        .command();
}

QByteArray PrintDocument::qrCodeCommand(const QrCodeForm& form)
{
    return CommandWriter(QStringLiteral("ADD"))
        .attribute(QStringLiteral("BAR"), QStringLiteral("9"))
        .attribute(QStringLiteral("X"), QString::number(form.x))
        .attribute(QStringLiteral("Y"), QString::number(form.y))
        .attribute(QStringLiteral("ALIGN"), form.alignment)
        .text(QStringLiteral("VAL"), form.data)
        .command();
}

int PrintDocument::barcodeNumber(int symbology)
{
    static const int numbers[] = {3, 2, 0, 1, 4, 7, 8, 6, 5};
    return symbology >= 0 && symbology <= 8 ? numbers[symbology] : 8;
}

} // namespace Mitsu
