#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QString>

namespace Printing {

// Printing of documents on the configured printers.
class IPrintService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

public slots:
    // Prints a card-payment slip.
    virtual QFuture<void> printAcquiringSlip(QString slip) = 0;
};

} // namespace Printing
