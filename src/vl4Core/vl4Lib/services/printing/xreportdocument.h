#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

#include <QMap>
#include <QString>

class AppEnv;

namespace Printing {

// The non-fiscal X report of one shift (document kind 8): receipts paid,
// revenue by kitchen department, income and refunds by payment type, bonuses,
// cash transactions, cash in the drawer, delivery and total revenue, all read
// from the store on the global pool. Revenue is kept per department id, so
// two departments of the same name are two rows. Amounts are hundredths in
// 64 bits: sums of a shift go beyond an int.
class XReportDocument : public AbstractPrintableDocument
{
public:
    XReportDocument(const QString& shiftUuid, AppEnv* env);

    // No shift of that uuid: PrintingException 4; a failed statement: its
    // DBException.
    QFuture<void> init() override;

    struct DepartmentRevenue
    {
        int id = 0;
        QString name;
        qint64 amount = 0;
    };

private:
    void build();

    AppEnv* m_env;
    QString m_shiftUuid;
};

} // namespace Printing
