#pragma once

#include "devices/shared/appexception.h"

// A printer failure by type: 0 no printer chosen, 1 printer not connected,
// 2 printer settings missing, 3 status query failed, 4 document data broken,
// 5 unknown printer failure, 6 nothing to print.
class PrintingException : public KktPrintingShared::AppException
{
public:
    explicit PrintingException(int type);
    KPS_EXCEPTION_PROTOCOL(PrintingException)

    QString message() const override;
    QString description() const override;
    int type() const { return m_type; }

private:
    int m_type;
};
