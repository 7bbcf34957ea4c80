#pragma once

#include "appcore/iservice.h"
#include "devices/printing/documents/abstractprintabledocument.h"

#include <QFuture>
#include <QSharedPointer>
#include <QString>

namespace Printing {

class PrintFactory;

// Printing of documents on the configured printers, as flows and other
// services see it.
class IPrintService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    // Prints a built document on every printer that accepts it; the future
    // fails with a TextException carrying the user's text when not every
    // chosen printer printed it (or none accepts it).
    virtual QFuture<void> print(QSharedPointer<Printing::AbstractPrintableDocument> doc) = 0;
    // Opens the cash drawer of the printers that have one.
    virtual QFuture<void> openCashdrawer() = 0;
    virtual PrintFactory* factory() = 0;

public slots:
    // Prints a card-payment slip (the card terminal's text).
    virtual QFuture<void> printAcquiringSlip(QString slip) = 0;
};

} // namespace Printing
