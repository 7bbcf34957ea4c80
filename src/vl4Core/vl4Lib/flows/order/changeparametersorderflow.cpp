/*
 * Changes only those order parameters that were given: an empty text or a zero user id leaves its
 * field alone. The run method resolves the order, makes its checks before the first write, and
 * then edits one Order object in memory. When a client is attached, applyClientDiscount
 * recalculates that object together with its receipts and items, and saves everything but the
 * order. The run method saves the order last, commits, and only then publishes it as the current
 * order.
 */
#include "flows/order/changeparametersorderflow.h"

#include "appcore/appenv.h"
#include "entities/client.h"
#include "entities/discount.h"
#include "entities/discountstep.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "services/mathcore/mathcoreservice.h"

VL_REGISTER_FLOW(ChangeParametersOrderFlow, "change_parameters_order_flow")

namespace {

// Whether the statement, "SELECT EXISTS(...) AS found" with one bound key,
// finds a row.
bool found(const QString& sql, const QVariant& key)
{
    // EXISTS yields 0 or 1, which the converter turns into a bool; result() waits for the query to
    // finish.
    return ReaderQuery::value<bool>(sql, {key}, QStringLiteral("found"), false,
                                    [](const QVariant& value) { return value.toInt() != 0; })
        .result();
}

} // namespace

ChangeParametersOrderFlow::ChangeParametersOrderFlow(AppEnv* env, const AppServices& services,
                                                     const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("order_table_flow"),
                VL_FLOW_LOG("[FLOW][CHANGEPARAMETERSORDER] status=error msg=")),
      order_uuid(params.value(QStringLiteral("order_uuid")).toString()),
      order_status(params.value(QStringLiteral("order_status")).toString()),
      client_uuid(params.value(QStringLiteral("client_uuid")).toString()),
      comment(params.value(QStringLiteral("comment")).toString()),
      table_uuid(params.value(QStringLiteral("table_uuid")).toString()),
      user_id(intParam(params.value(QStringLiteral("user_id")))),
      un_pin_client(params.value(QStringLiteral("un_pin_client")).toBool(false)),
      clear_comment(params.value(QStringLiteral("clear_comment")).toBool(false))
{
}

// Looks up the client's percent, puts it on the receipts and has the whole order recalculated. The
// receipts, items and recipe changes are saved here, while the order is handed back through the
// reference for the caller to save. A false return means nothing was saved and the order is
// unchanged.
bool ChangeParametersOrderFlow::applyClientDiscount(FlowTransaction& tx, Order& order)
{
    const Client client = logicService->client(client_uuid).client().result();
    if (client.uuid.isEmpty())
        return false;
    const Discount discount = logicService->discount(client.discount_id).discount().result();
    // Discounts of other types do not touch the prices; the client is still attached by the
    // caller.
    if (!discount.isValid() || discount.type != Discount::TYPE_CLIENT_SIMPLE)
        return false;
    int percent = discount.percent;
    if (discount.is_steps) {
        // The step is chosen by what the client has spent so far, not by the amount of this order.
        const DiscountStep step =
            logicService->discountStep(0).discountStepByAmount(discount.id, client.total_spent).result();
        // The discount's own percent stays when no step matches: with 5 on the discount and 10 on
        // the matching step the result is 10, without a step it is 5.
        if (step.id != 0)
            percent = step.percent;
    }

    const qint64 time = now();
    OrderContentWithKey content;
    // The order goes in with the changes made so far, because the recalculated one replaces it at
    // the end.
    content.order = order;
    content.receipts = logicService->order(order.uuid).receipts(Receipt::TYPE_FULL).result();
    // The percent is stored on each receipt as its base percent, besides being passed to the
    // calculation below.
    for (Receipt& receipt : content.receipts) {
        receipt.discount_base_percent = percent;
        receipt.updated_at = time;
        receipt.markChanged("discount_base_percent");
    }
    content.items = logicService->order(order.uuid).items(Receipt::TYPE_FULL).result();
    content.recipeChanges = logicService->order(order.uuid).receiptItemRecipeChange().result();
    // Describes the same percent to the calculation as a discount on the receipt level.
    content.discount.calcType = AppliedDiscount::CALC_PERCENT;
    content.discount.percent = percent;
    content.discount.level = AppliedDiscount::ReceiptLevel;

    const OrderContent result = mathCoreService->recalculate(content);
    // What is saved are the rows returned by the calculation, not the ones read above.
    tx.save(result.items);
    tx.save(result.recipeChanges);
    tx.save(result.receipts);
    // From here on the caller works with the recalculated order, so its later edits and its save
    // must use this object.
    order = result.order;
    return true;
}

QFuture<QList<QJSValue>> ChangeParametersOrderFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const qint64 time = now();
        // Resolved before the lookup and the rule check, since both use order_uuid.
        if (order_uuid.isEmpty())
            order_uuid = env->currentOrder.value().uuid;
        Order order = logicService->order(order_uuid).order().result();
        if (order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::CannotEditOrder), FlowTexts::tr(FlowTexts::OrderNotFound));
        // Attaching a client re-discounts the order: a paid order (or one whose
        // receipt awaits the register) keeps its prices, as in the item flows.
        if (!client_uuid.isEmpty())
            requireRule(BusinessAccessService::EditOrder, order_uuid, FlowTexts::CannotEditOrder);
        // The table and the user the order is given must be rows of the store.
        const QString title = FlowTexts::tr(FlowTexts::CannotEditOrder);
        // Each check runs only for a value that was given. The table name is quoted because TABLE
        // is an SQL keyword.
        if (!table_uuid.isEmpty()
            && !found(QStringLiteral("SELECT EXISTS(SELECT 1 FROM `table` WHERE uuid = ?) AS found"), table_uuid))
            throw TextException(title, FlowTexts::tr(FlowTexts::TableNotFound));
        if (user_id != 0
            && !found(QStringLiteral("SELECT EXISTS(SELECT 1 FROM user_general WHERE id = ?) AS found"), user_id))
            throw TextException(title, FlowTexts::tr(FlowTexts::UserNotFound));

        order.updated_at = time;
        if (!order_status.isEmpty()) {
            order.status = order_status;
            order.markChanged("status");
        }
        if (!table_uuid.isEmpty()) {
            order.table_uuid = table_uuid;
            order.markChanged("table_uuid");
        }
        if (user_id != 0) {
            order.created_by = user_id;
            order.markChanged("created_by");
        }
        // An empty comment alone means no change; clear_comment is what lets an empty text be
        // stored. A text sent together with clear_comment is stored as it is.
        if (!comment.isEmpty() || clear_comment) {
            order.comment = comment;
            order.markChanged("comment");
        }
        bool discounted = false;
        if (!client_uuid.isEmpty()) {
            order.client_uuid = client_uuid;
            order.markChanged("client_uuid");
            // Called after the status, table, owner, comment and client are set, so that the
            // calculation receives the order with them.
            discounted = applyClientDiscount(tx, order);
        }
        // Comes after the attachment, so un_pin_client wins when both are sent. Unpinning alone
        // recalculates nothing.
        if (un_pin_client) {
            order.client_uuid.clear();
            order.markChanged("client_uuid");
        }

        // Saved once, after all edits, including those the recalculation may have made.
        tx.save(order);
        // Receipts and items were written only if a discount was applied, so their tables are
        // signalled only then.
        if (discounted)
            tx.signalTables({Receipt::staticTableName, ReceiptItem::staticTableName,
                             ReceiptItemRecipeChange::staticTableName});
        tx.signalTables({Order::staticTableName});
        tx.commit();
        // Set after the commit, so that whoever reacts to the new current order can read its
        // stored rows.
        env->currentOrder.setValue(order);
        return {};
    });
}
