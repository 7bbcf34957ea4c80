#pragma once

#include "appcore/iservice.h"
#include "repos/clientlogic.h"
#include "repos/departmentlogic.h"
#include "repos/discountlogic.h"
#include "repos/discountsteplogic.h"
#include "repos/kegactionlogic.h"
#include "repos/keglogic.h"
#include "repos/menulogic.h"
#include "repos/nomenclaturelogic.h"
#include "repos/orderlogic.h"
#include "repos/orderstatuslogic.h"
#include "repos/receiptitemlogic.h"
#include "repos/receiptitemstatusatllogic.h"
#include "repos/receiptlogic.h"
#include "repos/receiptpaymentlogic.h"
#include "repos/recipechangelogic.h"
#include "repos/recipechangetologic.h"
#include "repos/recipelogic.h"
#include "repos/shiftlogic.h"
#include "repos/tablebookinglogic.h"
#include "repos/taplogic.h"

#include <QString>

class AppEnv;

// Hands out the *Logic readers with which flows, the business rules, the
// sync services and the discount service read the local store. Each reader
// holds one key and runs one statement per method, returning a future of
// records (see ReaderQuery for where statements run).
//
//     const Order order = logic->order(uuid).order().result();
//     if (!order.isValid()) ...   // no such row
//
// The service holds nothing but the environment; run() and stop() do nothing.
class LogicService : public IService
{
    Q_OBJECT
public:
    explicit LogicService(AppEnv* env, QObject* parent = nullptr);

    AppEnv* env() const { return m_env; }

    OrderLogic order(const QString& uuid) const { return OrderLogic(uuid); }
    ReceiptLogic receipt(const QString& uuid) const { return ReceiptLogic(uuid); }
    ReceiptItemLogic receiptItem(const QString& uuid) const { return ReceiptItemLogic(uuid); }
    KegLogic keg(const QString& uuid) const { return KegLogic(uuid); }
    KegActionLogic kegAction(const QString& uuid) const { return KegActionLogic(uuid); }
    TapLogic tap(const QString& id) const { return TapLogic(id); }
    MenuLogic menu(int id) const { return MenuLogic(id); }
    // An empty uuid stands for the current general shift of the environment
    // (whose uuid is empty, so that nothing is found, while none is open).
    ShiftLogic shift(const QString& uuid) const;
    // The uuid as given, never the current shift.
    ShiftLogic shiftByUuid(const QString& uuid) const { return ShiftLogic(uuid); }
    ReceiptPaymentLogic receiptPayment(const QString& uuid) const { return ReceiptPaymentLogic(uuid); }
    OrderStatusLogic orderStatus(const QString& key) const { return OrderStatusLogic(key); }
    RecipeChangeLogic recipeChange(const QString& key) const { return RecipeChangeLogic(key); }
    ClientLogic client(const QString& uuid) const { return ClientLogic(uuid); }
    NomenclatureLogic nomenclature(int id) const { return NomenclatureLogic(id); }
    RecipeLogic recipe(int id) const { return RecipeLogic(id); }
    DepartmentLogic department(int id) const { return DepartmentLogic(id); }
    RecipeChangeToLogic recipeChangeTo(int id) const { return RecipeChangeToLogic(id); }
    DiscountLogic discount(int id) const { return DiscountLogic(id); }
    DiscountStepLogic discountStep(int id) const { return DiscountStepLogic(id); }
    TableBookingLogic tableBooking(const QString& uuid) const { return TableBookingLogic(uuid); }
    ReceiptItemStatusAtlLogic receiptItemStatusAt(const QString& uuid) const { return ReceiptItemStatusAtlLogic(uuid); }

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};
