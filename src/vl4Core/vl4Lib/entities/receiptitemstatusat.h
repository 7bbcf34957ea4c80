#pragma once

#include "entities/gadgetrecord.h"
#include "entities/receiptitem.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// The kitchen timing of one receipt item (table "receipt_item_status_at"): when it
// went into preparation and when it was ready. An item has one such row, found
// again by the item's uuid (receipt_item_uuid), never by the row's own uuid.
class ReceiptItemStatusAt : public GadgetRecord<ReceiptItemStatusAt, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString receipt_item_uuid MEMBER receipt_item_uuid FINAL)
    Q_PROPERTY(qlonglong preparing_at MEMBER preparing_at STORED false FINAL)
    Q_PROPERTY(qlonglong ready_at MEMBER ready_at FINAL)
    Q_PROPERTY(qlonglong created_by MEMBER created_by STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt_item_status_at");

    ReceiptItemStatusAt() = default;
    ~ReceiptItemStatusAt() override;

    // The row of an item going from "pending" to "preparing" at `now`: a new uuid,
    // the item's uuid and author, preparing_at = created_at = updated_at = now,
    // ready_at 0, with the filled properties marked.
    static ReceiptItemStatusAt startPreparing(const ReceiptItem& item, qint64 now);
    // The item is ready at `now`: sets and marks ready_at, and updated_at.
    void markReady(qint64 now);

    // Finds the row of one item again (bind the item's uuid): the newest live row.
    inline static const QString selectByItemSql = QStringLiteral(
        "SELECT * FROM receipt_item_status_at WHERE receipt_item_uuid = ? AND deleted_at IS NULL "
        "ORDER BY created_at DESC, rowid DESC LIMIT 1");

    int id = 0;
    QString receipt_item_uuid;
    qint64 preparing_at = 0;
    qint64 ready_at = 0; // 0 until ready: NULL / null
    qint64 created_by = 0; // the item's author
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(ReceiptItemStatusAt)
