#include "services/db/migrations/legalentityuuidmenumigration.h"

#include "services/db/migrations/migrationscript.h"

namespace {

// The uuid of the legal entity with the row's id (one still in use first).
QString uuidOfEntity(const char* table)
{
    return QStringLiteral("UPDATE `%1` SET legal_entity_uuid = (SELECT le.uuid FROM legal_entity AS le WHERE le.id = "
                          "`%1`.legal_entity_id ORDER BY le.deleted_at IS NOT NULL, le.rowid LIMIT 1) "
                          "WHERE legal_entity_id IS NOT NULL")
        .arg(QLatin1String(table));
}

// The id of the legal entity with the row's uuid.
QString idOfEntity(const char* table)
{
    return QStringLiteral("UPDATE `%1` SET legal_entity_id = (SELECT le.id FROM legal_entity AS le WHERE le.uuid = "
                          "`%1`.legal_entity_uuid LIMIT 1) WHERE legal_entity_uuid IS NOT NULL")
        .arg(QLatin1String(table));
}

} // namespace

QString LegalEntityUuidMenuMigration::name() const
{
    return QStringLiteral("LegalEntityUuidMenuMigration");
}

bool LegalEntityUuidMenuMigration::up(const QSqlDatabase& db)
{
    // Each row keeps its legal entity: the uuid is looked up by the old id
    // before the id column goes.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                                    {
                                        QStringLiteral("ALTER TABLE `menu` ADD COLUMN legal_entity_uuid TEXT;"),
                                        uuidOfEntity("menu"),
                                        QStringLiteral("ALTER TABLE `menu` DROP COLUMN legal_entity_id;"),
                                        QStringLiteral("ALTER TABLE `receipt` ADD COLUMN legal_entity_uuid TEXT;"),
                                        uuidOfEntity("receipt"),
                                        QStringLiteral("ALTER TABLE `receipt` DROP COLUMN legal_entity_id;"),
                                        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
                                    });
}

bool LegalEntityUuidMenuMigration::down(const QSqlDatabase& db)
{
    // The restored id columns declare no type (an earlier version reads
    // them as they come); the ids come back from the uuids before those go.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {
                                          QStringLiteral("ALTER TABLE `menu` ADD COLUMN legal_entity_id"),
                                          idOfEntity("menu"),
                                          QStringLiteral("ALTER TABLE `menu` DROP COLUMN legal_entity_uuid"),
                                          QStringLiteral("ALTER TABLE `receipt` ADD COLUMN legal_entity_id"),
                                          idOfEntity("receipt"),
                                          QStringLiteral("ALTER TABLE `receipt` DROP COLUMN legal_entity_uuid"),
                                      });
}
