/*
 * Builds the client queries and hands them to ReaderQuery, which returns futures; the uuid is
 * bound as a parameter, not pasted into the SQL.
 */
#include "repos/clientlogic.h"

#include "repos/readerquery.h"

ClientLogic::ClientLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<Client> ClientLogic::client()
{
    return ReaderQuery::one<Client>(QStringLiteral("SELECT * FROM `client` WHERE uuid = ?"),
                                    {ReaderQuery::text(m_uuid)});
}

QFuture<QList<Client>> ClientLogic::clients()
{
    return ReaderQuery::list<Client>(QStringLiteral("SELECT * from `client` c WHERE c.deleted_at IS NULL"));
}
