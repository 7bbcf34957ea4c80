#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"
#include "services/printing/printorder.h"

class AppEnv;

namespace Printing {

// The kitchen ticket: the dishes of one order that one kitchen department is
// to cook, or (cancelled) those it is to stop. Routed to the printers of the
// ticket's department (document kind 4). Plain dishes of the same name and
// recipe print once with their quantities added up exactly; dishes with
// recipe changes, a comment or sold by weight print on rows of their own.
class ManufactoryCheckDocument : public AbstractPrintableDocument
{
public:
    ManufactoryCheckDocument(AppEnv* env, const PrintOrder& order, int departmentId, const QString& departmentName,
                             bool cancelled);

    // Builds the lines at once; an empty selection fails with PrintingException 6.
    QFuture<void> init() override;

private:
    PrintOrder m_order;
    QString m_departmentName;
    QList<PrintReceiptItem> m_items;
    bool m_cancelled;
};

} // namespace Printing
