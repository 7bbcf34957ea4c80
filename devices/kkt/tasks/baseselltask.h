#pragma once

#include "devices/kkt/tasks/itask.h"
#include "devices/kkt/tasks/sellpayment.h"
#include "devices/kkt/tasks/sellrecord.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Printing {
struct DocText;
}

namespace Kkt {

// A receipt for a fiscal register: its kind and correction flag, taxation,
// customer contact, payments, positions (an optional additional attribute
// first, then the positions) and the lines printed before and after them.
// The task owns the records and lines its lists point to and frees them,
// once, when it is destroyed; it can be moved, not copied.
class BaseSellTask : public ITask
{
public:
    static inline const QString TYPE_FULL = QStringLiteral("full");
    static inline const QString TYPE_RETURN = QStringLiteral("return");
    static inline const QString TYPE_BUY = QStringLiteral("buy");
    static inline const QString TYPE_BUY_RETURN = QStringLiteral("buy_return");

    // The operation a register registers for the pair of receipt type and
    // correction flag; any other receipt type is a sale.
    enum Operation {
        Sale,
        SaleCorrection,
        SaleReturn,
        SaleReturnCorrection,
        Purchase,
        PurchaseCorrection,
        PurchaseReturn,
        PurchaseReturnCorrection,
    };

    BaseSellTask(const BaseSellTask&) = delete;
    BaseSellTask& operator=(const BaseSellTask&) = delete;
    ~BaseSellTask() override;

    // "Sell", "SellReturn", "Buy" or "BuyReturn" by the receipt type alone.
    QString name() const override;
    Operation operation() const;
    // The sum of the positions' amounts (the task carries no total).
    qint64 positionsTotal() const;
    // A correction's type: by itself ("self") when the task names none.
    QString correctionTypeOrSelf() const;
    // The day of the document a correction is based on: the local day of
    // correctionBaseDate, today when the task names none (0, or a time before
    // 1970, which no fiscal document has).
    QDate correctionBaseDay() const;

    QString receiptType = TYPE_FULL;
    bool correction = false;
    QString taxation;
    QString clientPhone;
    QString clientEmail;
    QString correctionType;
    QString correctionBaseNumber;
    qint64 correctionBaseDate = 0;
    QList<SellPayment> payments;
    QList<SellRecord*> items;
    bool print = true;
    // What names this sale on a register that reads its documents back: a
    // text of its own (a new uuid per sale), which the first maker's register
    // keeps with the receipt's document (LastDocument::SaleMarkName) so that
    // an outcome never heard of is told apart from another terminal's receipt
    // of the same content; empty for none.
    QString saleMark;
    QList<Printing::DocText*> preItems;
    QList<Printing::DocText*> postItems;

protected:
    BaseSellTask(const QString& operatorName = {}, const QString& operatorVatin = {});
    // Takes over the other task's lists, leaving them empty there.
    BaseSellTask(BaseSellTask&& other) noexcept;
};

} // namespace Kkt
