#pragma once

#include <QJsonDocument>
#include <QString>

namespace Mock {

// The mock register's checks of a receipt in the first maker's JSON form.
// Each answers the empty text when it accepts the receipt, else the reason.
class ReceiptCheck
{
public:
    // The shape: payments of the types "0" (cash) and "1" (card), the
    // required keys and their kinds.
    static QString checkReceipt(const QJsonDocument& document);
    // The sums: every position's amount is its quantity times its price, the
    // total is the sum of the amounts, and an overpayment is covered by cash.
    static QString checkSums(const QJsonDocument& document);
};

} // namespace Mock
