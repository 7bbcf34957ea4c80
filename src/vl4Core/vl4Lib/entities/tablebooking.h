#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv3.h"

#include <QMetaType>
#include <QString>

// A booking of tables (table "table_booking"); its time stamps are UTC texts.
class TableBooking : public GadgetRecord<TableBooking, SyncEntityV3>
{
    Q_GADGET
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString order_uuid MEMBER order_uuid FINAL)
    Q_PROPERTY(int number_guests MEMBER number_guests FINAL)
    Q_PROPERTY(QString start_at MEMBER start_at FINAL)
    Q_PROPERTY(QString end_at MEMBER end_at FINAL)
    Q_PROPERTY(int min_order_amount MEMBER min_order_amount FINAL)
    Q_PROPERTY(QString phone_number MEMBER phone_number FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString comment MEMBER comment FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(QString deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("table_booking");

    TableBooking() = default;
    ~TableBooking() override;

    QString order_uuid; // the order opened for the booking
    int number_guests = 0;
    QString start_at;
    QString end_at;
    int min_order_amount = 0;
    QString phone_number;
    QString name;
    QString comment;
    int created_by = 0;
    QString deleted_at; // empty while the booking stands
    // uuid: the inherited base field, declared as property above.
};

Q_DECLARE_METATYPE(TableBooking)
