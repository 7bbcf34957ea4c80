#pragma once

#include <QString>

// The fiscal data of one registered receipt, as the register answered it.
struct KktFiscalResult
{
    qint64 documentDateTime = 0; // Unix seconds
    int documentNumber = 0;
    QString documentSign;
    int receiptNumber = 0;
    double total = 0; // in hundredths of the currency unit, whatever the register family
    int shiftNumber = 0;
};
