#pragma once

#include "services/businessaccessservice.h"

#include <QString>
#include <QVariant>

#include <concepts>

class AppEnv;
class LogicService;

// The verdict of one business rule: allowed, or refused with a user text.
struct FlowAccessResult
{
    QString message;
    bool allowed = true;
};

// The business rules the order and receipt-item flows ask before they change
// anything. The numbers are those of the access rules:
//   5 remove_order (argument: the order uuid),
//   6 edit_order (argument: an order uuid, or empty for the terminal's current order),
//   9 create_order (argument not read).
// The rules read the environment's general shift and current order and run
// their queries on the calling thread's connection (inside the flow's
// transaction). Every message passes through the translator.
class FlowAccessRules
{
public:
    static constexpr int RemoveOrder = 5;
    static constexpr int EditOrder = 6;
    static constexpr int CreateOrder = 9;

    // Asks the business access service when it offers check(action, argument);
    // until then (and when none is given) evaluates the rules itself.
    template <class Service>
    static FlowAccessResult check(Service* service, AppEnv* env, LogicService* logic, int action,
                                  const QVariant& argument)
    {
        if constexpr (requires(Service* s, int a, const QVariant& v) {
                          { s->check(a, v).allowed } -> std::convertible_to<bool>;
                          { s->check(a, v).message } -> std::convertible_to<QString>;
                      }) {
            if (service) {
                const auto verdict = service->check(action, argument);
                return {verdict.message, bool(verdict.allowed)};
            }
        }
        return evaluate(env, logic, action, argument);
    }

    // The rules as this module knows them; an action it does not know is allowed.
    static FlowAccessResult evaluate(AppEnv* env, LogicService* logic, int action, const QVariant& argument);

private:
    static FlowAccessResult removeOrder(AppEnv* env, LogicService* logic, const QString& orderUuid);
    static FlowAccessResult editOrder(AppEnv* env, LogicService* logic, const QString& orderUuid);
    static FlowAccessResult createOrder(AppEnv* env);
    // The paid and printed tests over the order's live full receipts.
    static FlowAccessResult receiptTests(LogicService* logic, const QString& orderUuid);
};
