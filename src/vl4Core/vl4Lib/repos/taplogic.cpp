/*
 * Looks up a tap and its kegs by the tap id kept in the object.
 */
#include "repos/taplogic.h"

#include "repos/readerquery.h"

TapLogic::TapLogic(const QString& id) : m_id(id) {}

QFuture<Tap> TapLogic::tap()
{
    return ReaderQuery::one<Tap>(QStringLiteral("SELECT * FROM tap WHERE id = ?"), {ReaderQuery::text(m_id)});
}

// The LEFT JOIN yields a row of NULLs for a tap without a keg.
QFuture<Keg> TapLogic::keg()
{
    return ReaderQuery::one<Keg>(QStringLiteral("SELECT k.* FROM tap t LEFT JOIN keg k ON k.tap_id = t.id WHERE t.id = ?"),
                                 {ReaderQuery::text(m_id)});
}

// Older kegs sort first, with uuid breaking ties, so the order is repeatable.
QFuture<Keg> TapLogic::occupyingKeg(const QString& exceptUuid)
{
    return ReaderQuery::one<Keg>(
        QStringLiteral("SELECT * FROM keg WHERE tap_id = ? AND deleted_at IS NULL AND uuid <> ? ORDER BY created_at, uuid"),
        {ReaderQuery::text(m_id), ReaderQuery::text(exceptUuid)});
}
