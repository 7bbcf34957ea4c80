/*
 * Flips the stop-list state of each menu position named in the parameters, inside one transaction.
 * The constructor turns the id array into integers, and run() reads each position, inverts its
 * flag together with the comment, time and user that go with it, and saves it. The change is
 * completed through MenuMarks once the whole list has been saved.
 */
#include "flows/changestoplistmenuflow.h"

#include "flows/menumarks.h"

#include <QJsonArray>

VL_REGISTER_FLOW(ChangeStoplistMenuFlow, "change_stop_list_menu_flow")

ChangeStoplistMenuFlow::ChangeStoplistMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QString(), VL_FLOW_LOG("[FLOW][CHANGESTOPLISTMENU] status=error msg=")),
      comment(textParam(params.value(QStringLiteral("comment"))))
{
    for (const QJsonValue& id : params.value(QStringLiteral("menu_ids")).toArray())
        menuIds << intParam(id);
}

QFuture<QList<QJSValue>> ChangeStoplistMenuFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // With nothing listed, the flow succeeds without a save or a commit.
        if (menuIds.isEmpty())
            return {};
        const qint64 time = now();
        for (const int id : menuIds) {
            Menu menu = MenuMarks::find(logicService, id);
            // Each position is inverted from its own stored state, so a mixed list stays mixed: of
            // two positions where one is stopped, the stopped one is released and the other is
            // stopped.
            const bool stopped = !menu.is_stopped;
            menu.is_stopped = stopped;
            // Taking a position off the list clears all three details, so no old comment, time or
            // user stays behind on an available dish.
            menu.stopped_comment = stopped ? comment : QString();
            menu.stopped_at = stopped ? time : 0;
            menu.stopped_by = stopped ? currentUserId() : 0;
            menu.updated_at = time;
            for (const char* field : {"is_stopped", "stopped_comment", "stopped_at", "stopped_by", "updated_at"})
                menu.markChanged(field);
            tx.save(menu);
        }
        MenuMarks::commit(tx, env);
        return {};
    });
}
