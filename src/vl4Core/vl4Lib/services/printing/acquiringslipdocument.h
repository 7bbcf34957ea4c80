#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

class AppEnv;

namespace Printing {

// The bank card-payment slip (document kind 16) from the slip text the card
// terminal returned, its line breaks written as backslash and "n" (the
// print service escapes the text that way): one centred line per piece,
// trimmed; pieces carrying "~S" or "~Q" (the terminal's own markers) are
// left out.
class AcquiringSlipDocument : public AbstractPrintableDocument
{
public:
    AcquiringSlipDocument(const QString& slipText, AppEnv* env);
    // Builds at once; never fails.
    QFuture<void> init() override;

private:
    QString m_slip;
};

} // namespace Printing
