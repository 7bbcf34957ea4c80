#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"
#include "services/printing/printorder.h"

class AppEnv;

namespace Printing {

// The pre-check: the guest's bill of an open order (document kind 2) with the
// venue's logo, the order's header, every dish that is not deleted with its
// price calculation and recipe changes, the totals, the venue's address and
// Wi-Fi when the "print-config" section asks for them, the order comment and
// the tips block. Built on the global pool. Money is rounded half up where
// quantities multiply it; a dish of quantity 0 shows its own price.
class PredCheckDocument : public AbstractPrintableDocument
{
public:
    PredCheckDocument(const QString& orderUuid, AppEnv* env);

    // An order that cannot be loaded fails with the loader's exception; an
    // order without items that are not deleted with TextException
    // "Нет элементов для печати".
    QFuture<void> init() override;

private:
    void build();

    AppEnv* m_env;
    QString m_orderUuid;
    PrintOrder m_order;
};

} // namespace Printing
