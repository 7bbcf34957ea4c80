#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Kkt {
class PrintTask;
}

namespace Printing {
struct DocElement;
struct DocTableRow;
} // namespace Printing

namespace Mitsu {

// The parameters of one printed text line.
struct PrintForm
{
    int alignment = 1; // Qt alignment flags: 1 left, 2 right, 132 centre
    bool bold = false;  // double width
    bool large = false; // double height
    QString text;
};

struct BarcodeForm
{
    QString data;
    int number = 8; // the register's barcode number
    int x = 2;
    int y = 60;
};

struct QrCodeForm
{
    QString data;
    int x = 2;
    int y = 13;
    QString alignment; // "0" left, "1" centre, "2" right
};

// A printable document as one non-fiscal document of a Mitsu register: the
// document frame and the text, separator, barcode and QR-code commands of its
// lines. A text longer than the register takes in one command goes as lines
// of the printed width. Pictures are not printed; a document meant as a
// picture is sent as an empty frame.
class PrintDocument
{
public:
    static QList<QByteArray> commands(const Kkt::PrintTask& task);
    static QList<QByteArray> lineCommands(const QList<Printing::DocElement*>& elements);
    static void appendTableRow(QList<QByteArray>& commands, const Printing::DocTableRow& row, int layout, int depth);

    // Six characters: 0, width and height factors, 1, 0, alignment.
    static QString formCode(const PrintForm& form);
    static QByteArray formCommand(const PrintForm& form);
    static QByteArray lineCommand(int style);
    static QByteArray barcodeCommand(const BarcodeForm& form);
    static QByteArray qrCodeCommand(const QrCodeForm& form);
    // The register's barcode number of a document's symbology code (0..8).
    static int barcodeNumber(int symbology);
};

} // namespace Mitsu
