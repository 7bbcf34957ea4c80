#pragma once

#include "flows/flowframe.h"

// "change_favorite_menu_flow": moves one menu position into or out of the
// favourites.
//
// Params: "menu_id". Result: [] or (message, description).
class ChangeFavoriteMenuFlow : public FlowFrame
{
public:
    ChangeFavoriteMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    int menuId;
};
