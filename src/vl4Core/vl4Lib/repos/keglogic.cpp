/*
 * Fetches a keg row by uuid, binding a null uuid as ''.
 */
#include "repos/keglogic.h"

#include "repos/readerquery.h"

KegLogic::KegLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<Keg> KegLogic::keg()
{
    return ReaderQuery::one<Keg>(QStringLiteral("SELECT * FROM keg WHERE uuid = ?"), {ReaderQuery::text(m_uuid)});
}
