#pragma once

#include "services/db/migrations/imigration.h"

// Migration 15: Adds the nomenclature item of a receipt item. Its down reports a failure
// like an up.
class ReceiptItemNomenclatureUuid : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
