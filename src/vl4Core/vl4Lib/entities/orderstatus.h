/*
 * Reads the status list as data through ReadRecord, so a new status needs a row and not a code
 * change. Order::status is matched with the name, not with the id or the title.
 */
#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// An order status that the cloud defines for the point (table "order_status");
// an order's status holds its name.
class OrderStatus : public ReadRecord<OrderStatus>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString color MEMBER color FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("order_status");

    OrderStatus() = default;
    ~OrderStatus() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString name;
    QString title;
    QString color;
    // False both in a new object and after reading a NULL, so a status counts as active just when
    // its row says so.
    bool is_active = false;
    qint64 created_at = 0;
    qint64 updated_at = 0;
};

Q_DECLARE_METATYPE(OrderStatus)
