/*
 * Judges whether an order may be removed, edited or created, from the terminal's shift and the
 * stored order and receipts. evaluate() picks the rule by number; each rule runs its tests in a
 * fixed order and the first that fails supplies the message. Removing and editing end in the same
 * receipt tests. The rules only read, so asking them changes nothing.
 */
#include "flows/flowaccessrules.h"

#include "appcore/appenv.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

namespace {

FlowAccessResult refuse(const char* text)
{
    return {FlowTexts::tr(text), false};
}

// True only for a shift with a closing time. A missing environment or a shift without one counts
// as not closed here; createOrder() alone goes on to ask whether the shift is open.
bool shiftClosed(AppEnv* env)
{
    return env && env->generalShift.value().closed_at != 0;
}

} // namespace

FlowAccessResult FlowAccessRules::evaluate(AppEnv* env, LogicService* logic, int action, const QVariant& argument)
{
    switch (action) {
    case RemoveOrder: return removeOrder(env, logic, argument.toString());
    case EditOrder: return editOrder(env, logic, argument.toString());
    case CreateOrder: return createOrder(env);
    default: return {};
    }
}

// The first receipt that fails decides the text, and within one receipt paid is tested before
// printed. A printed receipt listed before a paid one therefore gives the confirmation text. An
// order without full receipts passes.
FlowAccessResult FlowAccessRules::receiptTests(LogicService* logic, const QString& orderUuid)
{
    const QList<Receipt> receipts = logic->order(orderUuid).receipts(Receipt::TYPE_FULL).result();
    for (const Receipt& receipt : receipts) {
        if (receipt.is_paid)
            return refuse(FlowTexts::OrderPartlyPaid);
        if (receipt.is_printed)
            return refuse(FlowTexts::ReceiptAwaitsConfirmation);
    }
    return {};
}

FlowAccessResult FlowAccessRules::removeOrder(AppEnv* env, LogicService* logic, const QString& orderUuid)
{
    if (shiftClosed(env))
        return refuse(FlowTexts::ShiftClosed);
    const Order order = logic->order(orderUuid).order().result();
    // A missing order is refused here, whereas editOrder() lets an unknown one pass.
    if (order.uuid.isEmpty())
        return refuse(FlowTexts::InvalidOrder);
    if (order.is_paid)
        return refuse(FlowTexts::OrderPaid);
    if (!logic->order(orderUuid).items(Receipt::TYPE_FULL).result().isEmpty())
        return refuse(FlowTexts::RemoveItemsFirst);
    // Still needed for an order without items, as its receipts can be paid or printed.
    return receiptTests(logic, orderUuid);
}

FlowAccessResult FlowAccessRules::editOrder(AppEnv* env, LogicService* logic, const QString& orderUuid)
{
    if (shiftClosed(env))
        return refuse(FlowTexts::ShiftClosed);
    const Order current = env ? env->currentOrder.value() : Order();
    // A uuid given by the caller wins; the terminal's current order only fills in for an empty
    // one. With neither there is nothing to judge, and the edit is allowed.
    const QString uuid = !orderUuid.isEmpty() ? orderUuid : current.uuid;
    if (uuid.isEmpty())
        return {};
    // The stored row: the environment's copy may be older than the store.
    Order order = logic->order(uuid).order().result();
    // The store does not hold the order. If it is the terminal's current one, the environment's
    // copy is judged in its place; any other is allowed.
    if (order.uuid.isEmpty()) {
        if (uuid != current.uuid)
            return {};
        order = current;
    }
    if (order.is_paid)
        return refuse(FlowTexts::OrderPaid);
    return receiptTests(logic, uuid);
}

FlowAccessResult FlowAccessRules::createOrder(AppEnv* env)
{
    if (!env)
        return refuse(FlowTexts::ShiftNotOpen);
    const Shift shift = env->generalShift.value();
    // Tested before isOpen() so that an ended shift gets its own text instead of the one for a
    // shift not opened.
    if (shift.closed_at != 0)
        return refuse(FlowTexts::ShiftClosed);
    if (!shift.isOpen())
        return refuse(FlowTexts::ShiftNotOpen);
    return {};
}
