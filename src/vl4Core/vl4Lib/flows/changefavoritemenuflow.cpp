#include "flows/changefavoritemenuflow.h"

#include "flows/menumarks.h"

VL_REGISTER_FLOW(ChangeFavoriteMenuFlow, "change_favorite_menu_flow")

ChangeFavoriteMenuFlow::ChangeFavoriteMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QString(), VL_FLOW_LOG("[FLOW][CHANGEFAVORITEMENU] status=error msg=")),
      menuId(intParam(params.value(QStringLiteral("menu_id"))))
{
}

QFuture<QList<QJSValue>> ChangeFavoriteMenuFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Menu menu = MenuMarks::find(logicService, menuId);
        const qint64 time = now();
        const bool favourite = !menu.is_favorite;
        menu.is_favorite = favourite;
        menu.favorite_at = favourite ? time : 0;
        menu.favorite_by = favourite ? currentUserId() : 0;
        menu.updated_at = time;
        for (const char* field : {"is_favorite", "favorite_at", "favorite_by", "updated_at"})
            menu.markChanged(field);
        tx.save(menu);
        MenuMarks::commit(tx, env);
        return {};
    });
}
