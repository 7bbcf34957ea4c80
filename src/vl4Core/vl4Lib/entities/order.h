/*
 * Declares the order as a value with a property over each of its own fields, on top of the uuid
 * and time stamps inherited through SyncEntityV2. Other records point to it by uuid, as Receipt
 * does with order_uuid. The status text corresponds to the name of an OrderStatus, so the set of
 * statuses is data and not constants here. deepEqual() hands the whole comparison to sameAs().
 */
#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One guest order (table "order"): seated at a hall table or for delivery,
// with its number, guests, order discount, status and flags.
class Order : public GadgetRecord<Order, SyncEntityV2>
{
    // The five bool flags are STORED false, so isStored() is false for them; the discount numbers
    // are not, although Receipt marks its own discount sum and percent that way.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString table_uuid MEMBER table_uuid FINAL)
    Q_PROPERTY(QString shift_uuid MEMBER shift_uuid FINAL)
    Q_PROPERTY(QString client_uuid MEMBER client_uuid FINAL)
    Q_PROPERTY(QString number MEMBER number FINAL)
    Q_PROPERTY(qlonglong closed_at MEMBER closed_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(int discount_id MEMBER discount_id FINAL)
    Q_PROPERTY(int discount_base_sum MEMBER discount_base_sum FINAL)
    Q_PROPERTY(int discount_base_percent MEMBER discount_base_percent FINAL)
    Q_PROPERTY(QString comment MEMBER comment FINAL)
    Q_PROPERTY(int number_guests MEMBER number_guests FINAL)
    Q_PROPERTY(bool is_paid MEMBER is_paid STORED false FINAL)
    Q_PROPERTY(bool is_closed MEMBER is_closed STORED false FINAL)
    Q_PROPERTY(bool is_shipped MEMBER is_shipped STORED false FINAL)
    Q_PROPERTY(bool is_delivery MEMBER is_delivery STORED false FINAL)
    Q_PROPERTY(bool is_printed_predcheck MEMBER is_printed_predcheck STORED false FINAL)
    Q_PROPERTY(QString status MEMBER status FINAL)
    Q_PROPERTY(QString source MEMBER source FINAL)
    Q_PROPERTY(QString source_type MEMBER source_type FINAL)

public:
    // ORDER is a reserved word in SQL, so a statement that uses this name must quote it.
    inline static const QString staticTableName = QStringLiteral("order");
    inline static const QString SOURCE_LOCAL = QStringLiteral("local");
    inline static const QString SOURCE_TYPE_SELF = QStringLiteral("self");

    Order() = default;
    ~Order() override;

    // Every property, uuid and created_at equal; updated_at and marks take no part.
    bool deepEqual(const Order& other) const { return sameAs(other); }

    // As a declared property, id counts in deepEqual(): a copy with id 0 differs from the same
    // order with id 5.
    int id = 0;
    QString table_uuid;
    QString shift_uuid;
    QString client_uuid;
    QString number;
    // Assigning closed_at does not touch is_closed; they are separate members, and code that
    // changes one has to set the other itself.
    qint64 closed_at = 0;
    qint64 deleted_at = 0;
    int created_by = 0;
    int discount_id = 0;
    int discount_base_sum = 0;
    int discount_base_percent = 0;
    QString comment;
    int number_guests = 0;
    bool is_paid = false;
    bool is_closed = false;
    bool is_shipped = false;
    bool is_delivery = false;
    bool is_printed_predcheck = false;
    QString status;
    QString source;
    QString source_type;
};

Q_DECLARE_METATYPE(Order)
