#pragma once

#include "flows/iflow.h"

// "print_precheck": prints the pre-check of an order and records on the
// order that its pre-check was printed. The order is the one the caller
// names ("uuid"), else the terminal's current order; the flow never changes
// which order the terminal shows. Only the mark and the change time are
// written (with the order's outbox row, in one transaction), so a change made
// to the order meanwhile is never overwritten.
//
// Result: [] printed; ["Не удалось напечатать предчек", "Заказ не найден"]
// without an order; [message, description] of any other failure.
class PrintPrecheckFlow : public IFlow
{
public:
    PrintPrecheckFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    // Marks the order printed; on a pool thread.
    void markPrinted(const QString& orderUuid);
};
