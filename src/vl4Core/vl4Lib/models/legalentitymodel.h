#pragma once

#include "entities/legalentity.h"
#include "models/recordlistmodel.h"

#include <QString>

// The legal entities (sellers) that are not deleted, by ascending id (table "legal_entity").
class LegalEntityModel : public RecordListModel<LegalEntity>
{
    Q_OBJECT

public:
    explicit LegalEntityModel(QObject* parent = nullptr);

    // Copies of the first loaded entity with that id / uuid (exact), or an empty one; any thread.
    LegalEntity getById(int id) const;
    LegalEntity getByUuid(const QString& uuid) const;
    // A copy of the entity at that row (as rowCount counts on this thread), or an empty one.
    LegalEntity getByRow(int row) const;
};
