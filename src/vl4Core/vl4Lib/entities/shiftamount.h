#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One amount of a shift for one legal entity (table "shift_amount"), recorded when
// the shift is opened (TYPE_CREATED) or closed (TYPE_CLOSED).
class ShiftAmount : public GadgetRecord<ShiftAmount, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString shift_uuid MEMBER shift_uuid FINAL)
    Q_PROPERTY(int legal_entity_id MEMBER legal_entity_id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(int amount MEMBER amount STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("shift_amount");
    inline static const QString TYPE_CREATED = QStringLiteral("created");
    inline static const QString TYPE_CLOSED = QStringLiteral("closed");

    ShiftAmount() = default;
    ~ShiftAmount() override;

    int id = 0;
    QString shift_uuid;
    int legal_entity_id = 0;
    QString type; // TYPE_CREATED or TYPE_CLOSED
    int amount = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(ShiftAmount)
