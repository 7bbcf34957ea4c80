#pragma once

#include "services/db/migrations/imigration.h"

// Migration 27: Adds the scale name and scale value of a nomenclature item.
class NomenclatureScaleMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
