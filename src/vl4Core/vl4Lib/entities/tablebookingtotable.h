#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv3.h"

#include <QMetaType>
#include <QString>

// The link between a booking and one table it reserves (table
// "table_booking_to_table"); its time stamps are UTC texts.
class TableBookingToTable : public GadgetRecord<TableBookingToTable, SyncEntityV3>
{
    Q_GADGET
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString table_booking_uuid MEMBER table_booking_uuid FINAL)
    Q_PROPERTY(QString table_uuid MEMBER table_uuid FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(QString deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("table_booking_to_table");

    TableBookingToTable() = default;
    ~TableBookingToTable() override;

    QString table_booking_uuid;
    QString table_uuid;
    int created_by = 0;
    QString deleted_at; // empty while the link stands
    // uuid: the inherited base field, declared as property above.
};

Q_DECLARE_METATYPE(TableBookingToTable)
