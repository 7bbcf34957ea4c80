/*
 * Decides whether an action may be done now by running the rule that belongs to its number.
 * Scripts enter by name through can, which answers a callback later, or accessTo, which blocks and
 * returns a bool; both end in check, which unpacks the argument and picks the rule. Rules combine
 * the environment's current values (shifts, order, settings) with rows read through m_logic, and
 * wait for those reads with result(). They write nothing to the store. Where a rule tests several
 * conditions in turn, their order decides which text the user sees.
 */
#include "services/businessaccessservice.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "entities/client.h"
#include "entities/discount.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/shift.h"
#include "exceptions/appexception.h"
#include "repos/logicservice.h"
#include "utils/logmessage.h"
#include "utils/schedulechecker.h"

#include <QJSValueList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// The action names the screens use, with their rule numbers. Rule 11 (client
// data) has no name and is asked for by number only.
const QList<QPair<const char*, int>>& actionNames()
{
    // A rule left out of this table can still be run through check, but can and accessTo will
    // treat its name as unknown.
    static const QList<QPair<const char*, int>> names{
        {"open_shift", BusinessAccessService::OpenShift},
        {"close_shift", BusinessAccessService::CloseShift},
        {"create_transaction", BusinessAccessService::CreateTransaction},
        {"open_personal_shift", BusinessAccessService::OpenPersonalShift},
        {"close_personal_shift", BusinessAccessService::ClosePersonalShift},
        {"remove_order", BusinessAccessService::RemoveOrder},
        {"edit_order", BusinessAccessService::EditOrder},
        {"printed_predcheck", BusinessAccessService::PrintedPredcheck},
        {"edit_after_correction", BusinessAccessService::EditAfterCorrection},
        {"create_order", BusinessAccessService::CreateOrder},
        {"pay_order", BusinessAccessService::PayOrder},
        {"undo_discount_receipt", BusinessAccessService::UndoDiscountReceipt},
        {"undo_discount_item", BusinessAccessService::UndoDiscountItem},
        {"need_deleted_reason_for_receipt_item", BusinessAccessService::NeedDeletedReason},
        {"apply_ready_discount", BusinessAccessService::ApplyReadyDiscount},
    };
    return names;
}

// Brings an argument to one JSON form, so that textOf, objectOf and isNumber can judge its type
// the same way whether it came from a script or from C++. An invalid or null variant becomes JSON
// null.
QJsonValue jsonOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue();
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return value.value<QJsonValue>();
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return value.value<QJsonObject>();
    if (value.metaType() == QMetaType::fromType<QJsonArray>())
        return value.value<QJsonArray>();
    if (value.metaType() == QMetaType::fromType<QJsonDocument>()) {
        const QJsonDocument document = value.value<QJsonDocument>();
        // A document that holds no array, an empty one included, becomes an object.
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    return QJsonValue::fromVariant(value);
}

// The argument as a text; anything else gives an empty text.
QString textOf(const QVariant& value)
{
    const QJsonValue json = jsonOf(value);
    // There is no conversion: the number 5 gives an empty text, not "5".
    return json.isString() ? json.toString() : QString();
}

// The argument as a JSON object; anything else gives an empty object.
QJsonObject objectOf(const QVariant& value)
{
    return jsonOf(value).toObject();
}

// The text "5" is not a number here. openPersonalShift and applyReadyDiscount use this test to
// choose between a named record and their other source.
bool isNumber(const QVariant& value)
{
    return jsonOf(value).isDouble();
}

} // namespace

BusinessAccessService::BusinessAccessService(AppEnv* env, LogicService* logic, QObject* parent)
    : IService(parent), m_env(env), m_logic(logic)
{
    // A LogicService made here is a child of this object and goes away with it; one passed in
    // stays the caller's and must outlive this service.
    if (!m_logic)
        m_logic = new LogicService(env, this);
    for (const auto& [name, number] : actionNames())
        m_actions.insert(QString::fromLatin1(name), number);
}

void BusinessAccessService::run() {}

void BusinessAccessService::stop() {}

// Set the clock before checks are under way: can runs rules on a pool thread, and m_clock is read
// there without a lock. An empty function brings back the system clock.
void BusinessAccessService::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime BusinessAccessService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

int BusinessAccessService::actionNumber(const QString& name) const
{
    return m_actions.value(name, -1);
}

// Waits for the store, so it can block the calling thread, and an exception from a read passes
// through to the caller; can and accessTo catch it. An argument of the wrong type is not an error:
// textOf turns it into an empty text, which chooseOrder takes as the current order.
BusinessAccessResult BusinessAccessService::check(int action, const QVariant& argument) const
{
    switch (action) {
    case OpenShift: return openShift();
    case CloseShift: return closeShift();
    case CreateTransaction: return createTransaction(argument);
    case OpenPersonalShift: return openPersonalShift(argument);
    case ClosePersonalShift: return closePersonalShift(argument);
    case RemoveOrder: return removeOrder(textOf(argument));
    case EditOrder: return editOrder(textOf(argument));
    case PrintedPredcheck: return printedPredcheck(textOf(argument));
    case EditAfterCorrection: return editAfterCorrection(textOf(argument));
    case CreateOrder: return createOrder();
    case PayOrder: return payOrder();
    case ClientData: return clientData(argument);
    case UndoDiscountReceipt: return undoDiscountReceipt(textOf(argument));
    case UndoDiscountItem: return undoDiscountItem(textOf(argument));
    case NeedDeletedReason: return needDeletedReason(argument);
    case ApplyReadyDiscount: return applyReadyDiscount(argument);
    default: return BusinessAccessResult::refuse(tr("Неизвестное действие"));
    }
}

namespace {

// Holds a script callback on the thread that asked, until the verdict comes.
class PendingCallback : public QObject
{
public:
    explicit PendingCallback(const QJSValue& callback) : m_callback(callback) {}

    // Call it once at most: the object schedules its own deletion here. A callback that is not
    // callable is skipped, so can may be used without one.
    void answer(const QJSValue& value)
    {
        if (m_callback.isCallable())
            m_callback.call(QJSValueList{value});
        // Deletion is deferred because this may be running inside a continuation that has the
        // object as its context.
        deleteLater();
    }

private:
    QJSValue m_callback;
};

} // namespace

// The callback receives false when the action is allowed and the refusal text when it is not, so a
// truthy value means "stop". accessTo has the opposite sense.
void BusinessAccessService::can(const QString& action, QJSValue callback)
{
    const int number = actionNumber(action);
    // Created on the calling thread and used as the context of the continuations below, because a
    // QJSValue must be used on the thread of its engine.
    auto* pending = new PendingCallback(callback);
    // An unknown name is answered before can returns; a known one is answered later, when the pool
    // job has finished.
    if (number < 0) {
        VL_LOG_WARNING("[BUSINESS] op=can status=error reason=unknown-action name=", action);
        pending->answer(QJSValue(tr("Неизвестное действие")));
        return;
    }
    // The inner handler takes AppException and passes on its message; the outer one catches
    // whatever is left. Either way the callback gets an answer and the pending object is released.
    // The job uses this service, which must therefore outlive it.
    vl::onFailed(vl::onFailed(vl::then(QtConcurrent::run([this, number] { return check(number); }), pending,
                                  [pending](const BusinessAccessResult& result) {
                                      pending->answer(result.allowed ? QJSValue(false) : QJSValue(result.message));
                                  }),
                     pending,
                     [pending, action](const AppException& e) {
                         VL_LOG_CRITICAL("[BUSINESS] op=can status=error name=", action, " msg=", e.message(),
                             " desc=", e.description());
                         pending->answer(QJSValue(e.message()));
                     }),
        pending, [pending, action] {
            VL_LOG_CRITICAL("[BUSINESS] op=can status=error name=", action, " msg=unexpected failure");
            pending->answer(QJSValue(tr("Неизвестное действие")));
        });
}

// Runs the rule on the calling thread and without an argument, so rules that use chooseOrder judge
// the current order. True means allowed; an unknown name or a failed read gives false, so an error
// never permits an action.
bool BusinessAccessService::accessTo(const QString& action)
{
    const int number = actionNumber(action);
    if (number < 0) {
        VL_LOG_WARNING("[BUSINESS] op=access-to status=error reason=unknown-action name=", action);
        return false;
    }
    try {
        return check(number).allowed;
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[BUSINESS] op=access-to status=error name=", action, " msg=", e.message(), " desc=",
                        e.description());
    } catch (...) {
        VL_LOG_CRITICAL("[BUSINESS] op=access-to status=error name=", action, " msg=unexpected failure");
    }
    return false;
}

// Looks at closed_at alone. A shift that is neither open nor closed passes this test; createOrder
// has a separate answer for that case.
bool BusinessAccessService::generalShiftClosed() const
{
    return m_env->generalShift.value().closed_at != 0;
}

// An empty uuid stands for the current order. A uuid that is neither stored nor current gives the
// empty result of the read, so a caller that needs a real order has to test its uuid.
Order BusinessAccessService::chooseOrder(const QString& uuid) const
{
    // The rules judge the stored order: the environment's copy of the current
    // order may be older than the store (a flow that has just written it, a
    // peer's change). Only an order the store does not hold (yet) is judged
    // on that copy.
    const Order current = m_env->currentOrder.value();
    const QString wanted = uuid.isEmpty() ? current.uuid : uuid;
    // Nothing was named and no order is current, so the store is not asked.
    if (wanted.isEmpty())
        return Order();
    const Order stored = m_logic->order(wanted).order().result();
    if (stored.uuid.isEmpty() && wanted == current.uuid)
        return current;
    return stored;
}

// Shared by removeOrder and editOrder. The first paid or printed receipt in the list settles the
// answer, and one that is both reports the payment. An order without receipts is allowed.
BusinessAccessResult BusinessAccessService::scanReceipts(const QString& orderUuid) const
{
    const QList<Receipt> receipts = m_logic->order(orderUuid).receipts(Receipt::TYPE_FULL).result();
    for (const Receipt& receipt : receipts) {
        if (receipt.is_paid)
            return BusinessAccessResult::refuse(tr("Заказ частично оплачен"));
        if (receipt.is_printed)
            return BusinessAccessResult::refuse(tr("В заказе чек ожидает подтверждения"));
    }
    return BusinessAccessResult::allow();
}

BusinessAccessResult BusinessAccessService::openShift() const
{
    if (!m_env->terminalConfig.value().is_master)
        return BusinessAccessResult::refuse(tr("Открывать смену можно только на главном терминале"));
    if (m_env->generalShift.value().isOpen())
        return BusinessAccessResult::refuse(tr("Общая смена уже открыта"));
    return BusinessAccessResult::allow();
}

// Orders with unpaid receipts are reported first, and unpaid orders only when there are none of
// those. The second query is still needed for an unpaid order that has no unpaid receipt. The user
// sees the numbers joined, such as "12, 15".
BusinessAccessResult BusinessAccessService::closeShift() const
{
    if (!m_env->terminalConfig.value().is_master)
        return BusinessAccessResult::refuse(tr("Закрывать смену можно только на главном терминале"));
    const QList<QString> unpaidReceipts = m_logic->shift(QString()).numberOrdersWithUnpaidReceipt().result();
    if (!unpaidReceipts.isEmpty())
        return BusinessAccessResult::refuse(
            QStringLiteral("Не оплачены чеки в заказах: %1").arg(QStringList(unpaidReceipts).join(QStringLiteral(", "))));
    const QList<QString> unpaidOrders = m_logic->shift(QString()).numberUnpaidOrders().result();
    if (!unpaidOrders.isEmpty())
        return BusinessAccessResult::refuse(
            QStringLiteral("Не закрыты заказы: %1").arg(QStringList(unpaidOrders).join(QStringLiteral(", "))));
    return BusinessAccessResult::allow();
}

BusinessAccessResult BusinessAccessService::createTransaction(const QVariant& argument) const
{
    const QJsonObject args = objectOf(argument);
    // Going through QVariant accepts a number as well as a numeric text. A missing time becomes 0,
    // which the comparison with the shift's opening then refuses as too early.
    const qint64 processedAt = args.value(QStringLiteral("processed_at")).toVariant().toLongLong();
    // Only a JSON true counts; a number such as 1 falls back to false.
    const bool isFiscal = args.value(QStringLiteral("is_fiscal")).toBool(false);
    const Shift general = m_env->generalShift.value();

    if (isFiscal && !m_env->terminalConfig.value().is_master)
        return BusinessAccessResult::refuse(tr("Проводить фискальные транзакции можно только на главном терминале"));
    if (!general.isOpen())
        return BusinessAccessResult::refuse(tr("Общая смена еще не открыта"));
    // Times are in seconds and both limits are inclusive: a shift created at 1000 accepts 1000
    // through 1000 + 86400 = 87400.
    if (processedAt < general.created_at)
        return BusinessAccessResult::refuse(tr("Нельзя провести транзакцию раньше открытия смены"));
    if (processedAt > general.created_at + 86400)
        return BusinessAccessResult::refuse(tr("Смена превысила 24 часа. Транзакция невозможна."));
    return BusinessAccessResult::allow();
}

// The general shift is tested first because its uuid is needed to look up a named user's shift.
// Without a numeric argument the environment's personal shift is judged.
BusinessAccessResult BusinessAccessService::openPersonalShift(const QVariant& argument) const
{
    const Shift general = m_env->generalShift.value();
    if (!general.isOpen())
        return BusinessAccessResult::refuse(tr("Общая смена еще не открыта"));
    // A user named: that user's own open personal shift under the general
    // shift, as stored (a flow run for another device's user).
    const Shift personal = isNumber(argument)
                               ? m_logic->shiftByUuid(general.uuid).openPersonalByUserId(argument.toInt()).result()
                               : m_env->personalShift.value();
    if (personal.isOpen())
        return BusinessAccessResult::refuse(tr("Личная смена уже открыта"));
    return BusinessAccessResult::allow();
}

// Without a uuid the environment's personal shift is judged. Only isOpen decides, so a shift
// already closed gets the same text as one that was never opened.
BusinessAccessResult BusinessAccessService::closePersonalShift(const QVariant& argument) const
{
    // A shift named: that shift as stored.
    const QString uuid = textOf(argument);
    const Shift personal = uuid.isEmpty() ? m_env->personalShift.value() : m_logic->shiftByUuid(uuid).shift().result();
    if (personal.isOpen())
        return BusinessAccessResult::allow();
    return BusinessAccessResult::refuse(tr("Личная смена еще не открыта"));
}

// Reads the store directly instead of using chooseOrder: an order known only to the environment is
// refused as invalid, and there is no fallback to the current one.
BusinessAccessResult BusinessAccessService::removeOrder(const QString& uuid) const
{
    if (generalShiftClosed())
        return BusinessAccessResult::refuse(tr("Смена закрыта"));
    const Order order = m_logic->order(uuid).order().result();
    if (order.uuid.isEmpty())
        return BusinessAccessResult::refuse(tr("Невалидный заказ"));
    if (order.is_paid)
        return BusinessAccessResult::refuse(tr("Заказ оплачен"));
    // Items are tested before receipts, so an order that still has positions asks for their
    // removal even when a receipt would also block it.
    if (!m_logic->order(uuid).items(Receipt::TYPE_FULL).result().isEmpty())
        return BusinessAccessResult::refuse(tr("Сначала удалите позиции из заказа"));
    return scanReceipts(uuid);
}

BusinessAccessResult BusinessAccessService::editOrder(const QString& uuid) const
{
    if (generalShiftClosed())
        return BusinessAccessResult::refuse(tr("Смена закрыта"));
    const Order order = chooseOrder(uuid);
    if (order.is_paid)
        return BusinessAccessResult::refuse(tr("Заказ оплачен"));
    // The uuid of the chosen order is passed on, since the argument may have been empty.
    return scanReceipts(order.uuid);
}

// Allowed means that the flag is not set, so a caller can use the refusal as the sign of a printed
// pre-check.
BusinessAccessResult BusinessAccessService::printedPredcheck(const QString& uuid) const
{
    if (chooseOrder(uuid).is_printed_predcheck)
        return BusinessAccessResult::refuse(tr("Предчек распечатан"));
    return BusinessAccessResult::allow();
}

// A receipt blocks only while it waits for correction and is unpaid; once paid, its waiting flag
// no longer matters here.
BusinessAccessResult BusinessAccessService::editAfterCorrection(const QString& uuid) const
{
    const Order order = chooseOrder(uuid);
    const QList<Receipt> receipts = m_logic->order(order.uuid).receipts(Receipt::TYPE_FULL).result();
    for (const Receipt& receipt : receipts) {
        if (receipt.waiting_correction && !receipt.is_paid)
            return BusinessAccessResult::refuse(tr("В заказе чек ожидает коррекции"));
    }
    return BusinessAccessResult::allow();
}

BusinessAccessResult BusinessAccessService::createOrder() const
{
    const Shift general = m_env->generalShift.value();
    // Tested before isOpen so that a closed shift gets its own text, distinct from one not yet
    // opened.
    if (general.closed_at != 0)
        return BusinessAccessResult::refuse(tr("Смена закрыта"));
    if (general.isOpen())
        return BusinessAccessResult::allow();
    return BusinessAccessResult::refuse(tr("Общая смена еще не открыта"));
}

// Judges one item from its stored statuses and the configured mode; it asks no outside service.
// The early tests hold for every mode but "none", then "strict" accepts listed combinations only,
// while "basic" refuses listed ones only. A failed verdict carries the text that payOrder shows.
BusinessAccessService::MarkingVerdict BusinessAccessService::checkMarkingStatus(const ReceiptItem& item,
                                                                              const QString& mode)
{
    const QString blocked = tr("есть заблокированные товары");
    const QString failed = tr("есть товары не прошедшие проверку");
    const QString unknown = tr("неизвестный статус");

    // An item without a mark code passes in any mode, even an unknown one.
    if (item.markcode.isEmpty() || mode == QLatin1String("none"))
        return {true, QString()};

    const QString& rr = item.rr_status;
    const QString& lm = item.lmchz_status;
    const QString& oi = item.oism_status;
    const QString& ts = item.tspiot_status;

    // Blocked is tested before pending, so an item blocked in one status and pending in another is
    // reported as blocked. tspiot_status takes part in this test alone.
    if (rr == ReceiptItemRrStatus::BLOCKED_STATUS || ts == ReceiptItemTsPiotStatus::BLOCKED_STATUS)
        return {false, blocked};
    if (rr == ReceiptItemRrStatus::PENDING_STATUS || lm == ReceiptItemLmchzStatus::PENDING_STATUS
        || oi == ReceiptItemOismStatus::PENDING_STATUS)
        return {false, tr("есть товары ожидающие проверку")};

    if (mode == QLatin1String("strict")) {
        const QString success = QStringLiteral("success");
        const QString error = QStringLiteral("error");
        const QString cancel = QStringLiteral("cancel");
        const QString decision = ReceiptItemOismStatus::DECISION_STATUS;
        // With rr_status "cancel" and none of the listed lmchz_status values successful, the item
        // fails whatever oism_status says.
        if (rr == cancel && (lm == ReceiptItemLmchzStatus::BLOCKED_STATUS || lm == error || lm == cancel))
            return {false, failed};
        if (rr == error && lm == cancel && oi == success)
            return {false, failed};
        // Acceptance needs oism_status "success" and at least one success among the other two. The
        // pair rr "success" with lm "error" is not listed, so it ends in the unknown refusal
        // below.
        if (oi == success
            && ((rr == error && lm == success) || (rr == success && lm == cancel) || (rr == cancel && lm == success)
                || (rr == success && lm == success)))
            return {true, QString()};
        // These are the accepted pairs without success/success. For example, rr "error" with lm
        // "success" passes when oism_status is "success" but is reported as blocked when it is the
        // decision status.
        if (oi == decision
            && ((rr == error && lm == success) || (rr == success && lm == cancel) || (rr == cancel && lm == success)))
            return {false, blocked};
        return {false, unknown};
    }

    // Combinations not named in this branch pass, so a new status value is let through here,
    // whereas "strict" would refuse it.
    if (mode == QLatin1String("basic")) {
        if (rr == ReceiptItemRrStatus::ERROR_STATUS && lm == ReceiptItemLmchzStatus::CANCEL_STATUS
            && oi == ReceiptItemOismStatus::SUCCESS_STATUS)
            return {false, failed};
        if (lm == ReceiptItemLmchzStatus::BLOCKED_STATUS || lm == ReceiptItemLmchzStatus::ERROR_STATUS)
            return {false, failed};
        return {true, QString()};
    }

    // A mode other than "none", "strict" or "basic" lets no marked item through.
    return {false, unknown};
}

// Takes no argument: the current order's uuid comes from the environment, while its receipts and
// items are read from the store.
BusinessAccessResult BusinessAccessService::payOrder() const
{
    const Order order = m_env->currentOrder.value();
    const QList<Receipt> receipts = m_logic->order(order.uuid).receipts(Receipt::TYPE_FULL).result();
    const QList<ReceiptItem> items = m_logic->order(order.uuid).items(Receipt::TYPE_FULL).result();
    const QString mode = m_env->pointConfig.value().check_markcode_mode;

    QHash<QString, bool> receiptPaid;
    for (const Receipt& receipt : receipts)
        receiptPaid.insert(receipt.uuid, receipt.is_paid);

    bool allPassed = true;
    QStringList texts;
    for (const ReceiptItem& item : items) {
        const auto found = receiptPaid.constFind(item.receipt_uuid);
        // Items of receipts already paid are left out, as are items whose receipt is not in the
        // list, so an old marking failure cannot block paying the rest.
        if (found == receiptPaid.constEnd() || found.value())
            continue;
        const MarkingVerdict verdict = checkMarkingStatus(item, mode);
        if (!verdict.passed && !verdict.text.isEmpty()) {
            // Each text is kept once: three items with the same problem add one entry to the
            // message.
            if (!texts.contains(verdict.text))
                texts << verdict.text;
            allPassed = false;
        }
    }

    bool hasUnpaid = false;
    for (const Receipt& receipt : receipts) {
        if (!receipt.is_paid) {
            hasUnpaid = true;
            break;
        }
    }
    // Answered before the marking result, because marking does not matter when nothing is left to
    // pay. An order without receipts also ends here.
    if (!hasUnpaid)
        return BusinessAccessResult::refuse(tr("Заказ уже оплачен!"));
    if (allPassed)
        return BusinessAccessResult::allow();
    return BusinessAccessResult::refuse(tr("Маркировка не прошла проверку: ") + texts.join(QStringLiteral(", ")));
}

// Compares the form with every client read and stops at the first one that collides. All
// collisions with that client are collected, one line each, so a shared phone and a shared email
// give two lines; clients after it are not reported.
BusinessAccessResult BusinessAccessService::clientData(const QVariant& argument) const
{
    const QJsonObject form = objectOf(argument);
    const QString uuid = form.value(QStringLiteral("uuid")).toString();
    const QString firstName = form.value(QStringLiteral("firstName")).toString();
    const QString lastName = form.value(QStringLiteral("lastName")).toString();
    const QString bornDate = form.value(QStringLiteral("bornDate")).toString();
    const QString phone = form.value(QStringLiteral("phone")).toString();
    const QString email = form.value(QStringLiteral("email")).toString();
    const QString cardNumber = form.value(QStringLiteral("cardNumber")).toString();
    const QString newLine = QStringLiteral("\n");

    const QList<Client> clients = m_logic->client(QString()).clients().result();
    for (const Client& client : clients) {
        // The client being edited must not collide with its own stored row.
        if (client.uuid == uuid)
            continue;
        QString text;
        // All three fields must match exactly, letter case included. Email below ignores case,
        // while phone and card number are compared as they stand.
        if (client.firstname == firstName && client.lastname == lastName && client.date_birth == bornDate)
            text += tr("Данный клиент зарегистрирован.") + newLine;
        // Only a phone number that is given can be taken: clients without one
        // (stored empty or NULL) never collide with each other.
        if (!phone.isEmpty() && client.phone_number == phone)
            text += tr("Данный номер телефона занят.") + newLine;
        if (!email.isEmpty() && email.toLower() == client.email.toLower())
            text += tr("Данный email занят.") + newLine;
        if (!cardNumber.isEmpty() && cardNumber == client.card_number)
            text += tr("Данный номер карты занят.") + newLine;
        if (!text.isEmpty())
            return BusinessAccessResult::refuse(text);
    }
    return BusinessAccessResult::allow();
}

// One receipt with neither a base sum nor a base percent is enough to refuse, even when another
// has a discount. An order without receipts is allowed.
BusinessAccessResult BusinessAccessService::undoDiscountReceipt(const QString& orderUuid) const
{
    const Order order = chooseOrder(orderUuid);
    const QList<Receipt> receipts = m_logic->order(order.uuid).receipts(Receipt::TYPE_FULL).result();
    for (const Receipt& receipt : receipts) {
        if (receipt.discount_base_sum == 0 && receipt.discount_base_percent == 0)
            return BusinessAccessResult::refuse(tr("Скидка отсутствует"));
    }
    return BusinessAccessResult::allow();
}

BusinessAccessResult BusinessAccessService::undoDiscountItem(const QString& uuid) const
{
    const ReceiptItem item = m_logic->receiptItem(uuid).item().result();
    if (item.uuid.isEmpty())
        return BusinessAccessResult::refuse(tr("Невалидная позиция"));
    // Any amount other than zero counts as a discount, a negative one too.
    if (item.discount_amount != 0)
        return BusinessAccessResult::allow();
    return BusinessAccessResult::refuse(tr("Скидка отсутствует"));
}

// Finds out whether the count to be removed is covered by items not in work. With count 3 and such
// items of 1 and 2, the remainder goes 3, 2, 0 and no reason is needed; if the item of 2 is in
// work it stays at 2 and a reason is asked for.
BusinessAccessResult BusinessAccessService::needDeletedReason(const QVariant& argument) const
{
    const QJsonObject args = objectOf(argument);
    QList<QString> uuids;
    for (const QJsonValue& value : args.value(QStringLiteral("item_uuids")).toArray()) {
        if (value.isString())
            uuids << value.toString();
    }
    // Without usable uuids no query runs and the loop below is skipped, so the answer is that a
    // reason is needed, whatever the count.
    const QList<ReceiptItem> items =
        uuids.isEmpty() ? QList<ReceiptItem>() : m_logic->receiptItem(QString()).listByUuids(uuids).result();

    // The remainder stays whole: each subtraction is cut toward zero, so count 2 less 0.5 leaves
    // 1. The clamp to 1e18 keeps an infinite result inside the range of qint64, where the cast is
    // defined.
    qint64 remainder = args.value(QStringLiteral("count")).toVariant().toLongLong();
    for (const ReceiptItem& item : items) {
        // A broken row's quantity that is no number covers nothing; an
        // infinite one covers any count.
        if (!item.in_work && !std::isnan(item.quantity))
            remainder = qint64(std::clamp(std::trunc(double(remainder) - item.quantity), -1e18, 1e18));
        // Tested inside the loop, so a count of 0 is allowed as soon as one item is found, even
        // one in work.
        if (remainder <= 0)
            return BusinessAccessResult::allow();
    }
    return BusinessAccessResult::refuse(tr("Позиция в работе, нужно указать причину"));
}

BusinessAccessResult BusinessAccessService::applyReadyDiscount(const QVariant& argument) const
{
    QJsonObject schedule;
    if (isNumber(argument)) {
        // A discount named by its id: only an active discount that is not
        // deleted may be applied; its stored schedule decides.
        const Discount discount = m_logic->discount(argument.toInt()).discount().result();
        if (!discount.mayBeApplied())
            return BusinessAccessResult::refuse(tr("Скидка недоступна"));
        // A stored text that is not a JSON object gives an empty schedule, and ScheduleChecker
        // decides what that means.
        schedule = QJsonDocument::fromJson(discount.schedule.toUtf8()).object();
    } else {
        // Here the argument is the schedule itself. No discount is read, so mayBeApplied is not
        // asked and time alone decides.
        schedule = objectOf(argument);
    }
    if (ScheduleChecker().isInSchedule(schedule, now()))
        return BusinessAccessResult::allow();
    return BusinessAccessResult::refuse(tr("Срок действия скидки истек"));
}
