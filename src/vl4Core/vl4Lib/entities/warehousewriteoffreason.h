#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A reason for writing stock off (table "warehouse_writeoff_reason"), read from the store.
class WarehouseWriteoffReason : public ReadRecord<WarehouseWriteoffReason>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(bool for_writeoff MEMBER for_writeoff FINAL)
    Q_PROPERTY(bool for_receipt_item MEMBER for_receipt_item FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("warehouse_writeoff_reason");

    WarehouseWriteoffReason() = default;
    ~WarehouseWriteoffReason() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    QString name;
    bool for_writeoff = true;
    bool for_receipt_item = false;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(WarehouseWriteoffReason)
