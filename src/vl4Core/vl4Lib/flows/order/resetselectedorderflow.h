#pragma once

#include "flows/flowframe.h"

// "reset_selected_order": clears the terminal's current order at once, on
// the dispatching thread. Writes nothing. Result: [false].
class ResetSelectedOrderFlow : public FlowFrame
{
public:
    ResetSelectedOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
