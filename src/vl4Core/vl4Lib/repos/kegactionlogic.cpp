/*
 * Looks up a keg_action row by uuid; an empty uuid is compared as '', not as NULL.
 */
#include "repos/kegactionlogic.h"

#include "repos/readerquery.h"

KegActionLogic::KegActionLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<KegAction> KegActionLogic::kegAction()
{
    return ReaderQuery::one<KegAction>(QStringLiteral("SELECT * FROM keg_action WHERE uuid = ?"),
                                       {ReaderQuery::text(m_uuid)});
}
