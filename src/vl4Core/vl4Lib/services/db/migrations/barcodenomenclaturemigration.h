#pragma once

#include "services/db/migrations/imigration.h"

// Migration 20: Replaces the barcode table by one whose barcodes may point to a nomenclature
// item; the rows are dropped and come again with the next cloud download,
// which fetches every synced table from the beginning.
class BarcodeNomenclatureMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
