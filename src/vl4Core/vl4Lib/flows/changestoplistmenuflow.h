#pragma once

#include "flows/flowframe.h"

#include <QList>

// "change_stop_list_menu_flow": puts each listed menu position onto the stop
// list with the comment, or takes it off when it is on it. The whole list
// changes in one transaction, or nothing does.
//
// Params: "menu_ids" (array of ids), "comment". Result: [] or (message,
// description).
class ChangeStoplistMenuFlow : public FlowFrame
{
public:
    ChangeStoplistMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QList<int> menuIds;
    QString comment;
};
