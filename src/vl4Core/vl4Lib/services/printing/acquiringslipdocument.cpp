/*
 * Turns slip text into centred document lines. init() first decodes the escapes into one piece per
 * line, then trims each piece and appends it unless it contains "~S" or "~Q". The work is done
 * before init() returns, so its future is already finished.
 */
#include "services/printing/acquiringslipdocument.h"

#include "devices/printing/documents/doctext.h"
#include "services/printing/documenttext.h"

namespace Printing {

AcquiringSlipDocument::AcquiringSlipDocument(const QString& slipText, AppEnv* env)
    : AbstractPrintableDocument(16, documentCurrency(env)), m_slip(slipText)
{
}

QFuture<void> AcquiringSlipDocument::init()
{
    // The escapes of the print service: backslash and "n" a line break, two
    // backslashes one backslash (a backslash the terminal sent stays one).
    QStringList pieces{QString()};
    // A single left-to-right pass consumes pairs first: two backslashes followed by "n" give a
    // backslash and an "n", not a line break.
    for (qsizetype at = 0; at < m_slip.size(); ++at) {
        const QChar ch = m_slip.at(at);
        if (ch == QLatin1Char('\\') && at + 1 < m_slip.size()) {
            const QChar next = m_slip.at(at + 1);
            if (next == QLatin1Char('n')) {
                pieces.append(QString());
                ++at;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                pieces.last().append(ch);
                ++at;
                continue;
            }
        }
        pieces.last().append(ch);
    }
    for (const QString& piece : std::as_const(pieces)) {
        const QString line = piece.trimmed();
        if (line.contains(QLatin1String("~S")) || line.contains(QLatin1String("~Q")))
            continue;
        // Blank pieces are appended too, which keeps the slip's empty lines.
        append(new DocText(plainText(line), Qt::AlignCenter));
    }
    return QtFuture::makeReadyFuture();
}

} // namespace Printing
