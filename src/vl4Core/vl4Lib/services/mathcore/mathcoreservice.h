#pragma once

#include "appcore/iservice.h"
#include "services/mathcore/discountreceiptitemviewmodel.h"
#include "services/mathcore/discountreceiptviewmodel.h"
#include "services/mathcore/ordercontent.h"

#include <QString>

class AppEnv;
class LogicService;

// The money of an order after a discount changes: recalculate() spreads one
// discount over the items (and their modifiers) of an order content, caps it
// by each menu position's maximum discount, hands out the rounding remainder
// and recomputes unit prices and totals; at the receipt level it also sums the
// result into the receipts and the order. applyClientDiscount() answers the
// percent a client's own discount grants. The service also owns the two
// discount view models of the screens.
//
// Money is integer minor units; every product or quotient with a quantity is
// rounded half up (see Money). Both operations run on the caller's thread,
// normally a flow body inside its transaction; recalculate reads the menu
// list model (safe from any thread) and nothing else.
class MathCoreService : public IService
{
    Q_OBJECT
    Q_PROPERTY(DiscountReceiptItemViewModel* discountReceiptItemViewModel READ discountReceiptItemViewModel CONSTANT)
    Q_PROPERTY(DiscountReceiptViewModel* discountReceiptViewModel READ discountReceiptViewModel CONSTANT)

public:
    MathCoreService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~MathCoreService() override;

    // A copy of the content with the discount applied (the argument is not
    // changed). Deleted items keep every field. Every field set is marked in
    // its record's change mask and the changed items, receipts and order get
    // updated_at = now. Writes and reads nothing of the store.
    OrderContent recalculate(const OrderContentWithKey& content) const;

    // The percent (hundredths) the client's own "client_simple" discount
    // grants, its step for the client's total spent when the discount is
    // stepped; 0 when there is none. Waits for the readers, on the calling
    // thread's connection; a database failure propagates.
    int applyClientDiscount(const QString& clientUuid) const;

    DiscountReceiptItemViewModel* discountReceiptItemViewModel() { return &m_discountReceiptItemViewModel; }
    DiscountReceiptViewModel* discountReceiptViewModel() { return &m_discountReceiptViewModel; }

public slots:
    void run() override;
    void stop() override;

private:
    // The menu position's maximum discount in hundredths of a percent: 100 %
    // for a position the menu list does not hold.
    qint64 maxDiscount(int menuId) const;

    AppEnv* m_env;
    LogicService* m_logic;
    DiscountReceiptItemViewModel m_discountReceiptItemViewModel;
    DiscountReceiptViewModel m_discountReceiptViewModel;
};
