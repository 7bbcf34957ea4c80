#pragma once

#include "appcore/iservice.h"
#include "services/businessaccessresult.h"

#include <QDateTime>
#include <QHash>
#include <QJSValue>
#include <QString>
#include <QVariant>

#include <functional>

class AppEnv;
class LogicService;
class Order;
class ReceiptItem;

// Business rules that decide whether an action may be carried out now:
// opening and closing shifts, cash transactions, removing, editing, paying and
// creating orders, registering clients, undoing and applying discounts,
// removing items in work. Each rule reads the current state afresh (the
// environment's shifts and sections, and rows of the store through the
// LogicService readers; an order is judged on its stored row, the current
// order's copy in the environment serving only to name it) and answers
// allowed, or refused with the text the user sees. The service keeps no state
// between checks. It is the one checker of these rules: the flows ask it too.
//
// Flows ask by number with check(); the screens ask by name with can() and
// accessTo(). A name that is not in the action table is refused ("Неизвестное
// действие"); it never falls back to another rule.
class BusinessAccessService : public IService
{
    Q_OBJECT
public:
    // Rule numbers; the argument check() expects is given per rule.
    enum Action {
        OpenShift = 0,           // none
        CloseShift = 1,          // none
        CreateTransaction = 2,   // JSON object {"processed_at": Unix seconds, "is_fiscal": bool}
        OpenPersonalShift = 3,   // none (the environment's personal shift), or an integer: a user id
        ClosePersonalShift = 4,  // none (the environment's personal shift), or text: a shift uuid
        RemoveOrder = 5,         // text: order uuid
        EditOrder = 6,           // text: order uuid, empty for the current order
        PrintedPredcheck = 7,    // text: order uuid, empty for the current order
        EditAfterCorrection = 8, // text: order uuid, empty for the current order
        CreateOrder = 9,         // none
        PayOrder = 10,           // none (the current order)
        ClientData = 11,         // JSON object: firstName, lastName, phone, email, cardNumber, bornDate, uuid
        UndoDiscountReceipt = 12, // text: order uuid, empty for the current order
        UndoDiscountItem = 13,   // text: receipt item uuid
        NeedDeletedReason = 14,  // map: "item_uuids" (array of uuids), "count" (integer)
        ApplyReadyDiscount = 15, // JSON object: the weekly schedule; or an integer: a discount id
    };
    Q_ENUM(Action)

    // The verdict of the marking checks of one receipt item.
    struct MarkingVerdict
    {
        bool passed = false;
        QString text;
    };

    BusinessAccessService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);

    // Evaluates the rule synchronously on the calling thread (a flow's pool
    // thread reads inside its own transaction). A number outside
    // 0..15 is refused with "Неизвестное действие". A failing read throws its
    // DBException. On the GUI thread the reads wait for pool tasks; flows call
    // it from their pool threads, where the reads run at once.
    BusinessAccessResult check(int action, const QVariant& argument = QVariant()) const;

    // The rule number of an action name, or -1 when the name is not in the table.
    int actionNumber(const QString& name) const;

    // The marking verdict of one item under the "point" section's mode
    // ("none", "basic", "strict").
    static MarkingVerdict checkMarkingStatus(const ReceiptItem& item, const QString& mode);

    // The clock of the schedule rule (local time); tests set their own.
    void setClock(std::function<QDateTime()> clock);

public slots:
    void run() override;
    void stop() override;
    // Calls `callback` once, on the calling thread, with false when the action
    // is allowed and the refusal text otherwise. The rule runs on the thread
    // pool, so the caller's thread never waits for the store.
    void can(const QString& action, QJSValue callback);
    // The same decision as a boolean, at once (rules that read the store wait
    // for their reads).
    bool accessTo(const QString& action);

private:
    BusinessAccessResult openShift() const;
    BusinessAccessResult closeShift() const;
    BusinessAccessResult createTransaction(const QVariant& argument) const;
    BusinessAccessResult openPersonalShift(const QVariant& argument) const;
    BusinessAccessResult closePersonalShift(const QVariant& argument) const;
    BusinessAccessResult removeOrder(const QString& uuid) const;
    BusinessAccessResult editOrder(const QString& uuid) const;
    BusinessAccessResult printedPredcheck(const QString& uuid) const;
    BusinessAccessResult editAfterCorrection(const QString& uuid) const;
    BusinessAccessResult createOrder() const;
    BusinessAccessResult payOrder() const;
    BusinessAccessResult clientData(const QVariant& argument) const;
    BusinessAccessResult undoDiscountReceipt(const QString& orderUuid) const;
    BusinessAccessResult undoDiscountItem(const QString& uuid) const;
    BusinessAccessResult needDeletedReason(const QVariant& argument) const;
    BusinessAccessResult applyReadyDiscount(const QVariant& argument) const;

    BusinessAccessResult scanReceipts(const QString& orderUuid) const;
    Order chooseOrder(const QString& uuid) const;
    bool generalShiftClosed() const;
    QDateTime now() const;

    AppEnv* m_env;
    LogicService* m_logic;
    QHash<QString, int> m_actions;
    std::function<QDateTime()> m_clock;
};
