/*
 * Declares a receipt line and the text codes for its status columns. The line belongs to a receipt
 * through receipt_uuid and carries its own prices, discounts and bonuses as separate members; no
 * method here recomputes total from them, so code that changes a price or quantity must update
 * total too. The codes sit in small classes, one for the kitchen status and one for each check, so
 * that a column is compared with its own set. deepEqual() compares two lines through sameAs().
 */
#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// Kitchen status of a receipt item (ReceiptItem::status).
class ReceiptItemStatus
{
public:
    // The text "pending" also occurs in the check statuses below, so the value alone does not tell
    // which column it came from. Compare ReceiptItem::status with this class and the check columns
    // with theirs.
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString PREPARING_STATUS = QStringLiteral("preparing");
    inline static const QString READY_STATUS = QStringLiteral("ready");
};

// Marking-check statuses of a receipt item, one class per check and column.
class ReceiptItemRrStatus
{
public:
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString SUCCESS_STATUS = QStringLiteral("success");
    inline static const QString BLOCKED_STATUS = QStringLiteral("blocked");
    inline static const QString ERROR_STATUS = QStringLiteral("error");
    inline static const QString CANCEL_STATUS = QStringLiteral("cancel");
};

// Codes for the lmchz_status column; the texts equal those of ReceiptItemRrStatus, but the two
// columns are set independently of each other.
class ReceiptItemLmchzStatus
{
public:
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString SUCCESS_STATUS = QStringLiteral("success");
    inline static const QString BLOCKED_STATUS = QStringLiteral("blocked");
    inline static const QString ERROR_STATUS = QStringLiteral("error");
    inline static const QString CANCEL_STATUS = QStringLiteral("cancel");
};

// Codes for the oism_status column.
class ReceiptItemOismStatus
{
public:
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString SUCCESS_STATUS = QStringLiteral("success");
    inline static const QString BLOCKED_STATUS = QStringLiteral("blocked");
    // Exists for this check alone, so code that handles the check statuses in one common way needs
    // an extra case for it.
    inline static const QString DECISION_STATUS = QStringLiteral("decision");
    inline static const QString ERROR_STATUS = QStringLiteral("error");
    inline static const QString CANCEL_STATUS = QStringLiteral("cancel");
};

// The egais check has no cancel status.
class ReceiptItemEgaisStatus
{
public:
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString SUCCESS_STATUS = QStringLiteral("success");
    inline static const QString BLOCKED_STATUS = QStringLiteral("blocked");
    inline static const QString ERROR_STATUS = QStringLiteral("error");
};

// Codes for the tspiot_status column, including the cancel status that the egais set lacks.
class ReceiptItemTsPiotStatus
{
public:
    inline static const QString PENDING_STATUS = QStringLiteral("pending");
    inline static const QString SUCCESS_STATUS = QStringLiteral("success");
    inline static const QString BLOCKED_STATUS = QStringLiteral("blocked");
    inline static const QString ERROR_STATUS = QStringLiteral("error");
    inline static const QString CANCEL_STATUS = QStringLiteral("cancel");
};

// One line of a receipt (table "receipt_item"): the menu position sold, prices,
// discounts, bonuses, quantity, kitchen status and the marking-check results.
class ReceiptItem : public GadgetRecord<ReceiptItem, SyncEntityV2>
{
    // Prices, amounts, quantity, the percent, created_by and the bool flags are STORED false,
    // while the ids, texts and deleted_at keep the default, so isStored() separates the two
    // groups. A new property needs a deliberate choice between them.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString receipt_uuid MEMBER receipt_uuid FINAL)
    Q_PROPERTY(int menu_id MEMBER menu_id FINAL)
    Q_PROPERTY(QString nomenclature_uuid MEMBER nomenclature_uuid FINAL)
    Q_PROPERTY(int menu_price MEMBER menu_price STORED false FINAL)
    Q_PROPERTY(int price MEMBER price STORED false FINAL)
    Q_PROPERTY(int discount_id MEMBER discount_id FINAL)
    Q_PROPERTY(int discount_amount MEMBER discount_amount STORED false FINAL)
    Q_PROPERTY(int discount_receipt MEMBER discount_receipt STORED false FINAL)
    Q_PROPERTY(double quantity MEMBER quantity STORED false FINAL)
    Q_PROPERTY(int expense_bonus MEMBER expense_bonus STORED false FINAL)
    Q_PROPERTY(int total MEMBER total STORED false FINAL)
    Q_PROPERTY(int replenishment_bonus MEMBER replenishment_bonus STORED false FINAL)
    Q_PROPERTY(int created_by MEMBER created_by STORED false FINAL)
    Q_PROPERTY(int discount_base_sum MEMBER discount_base_sum STORED false FINAL)
    Q_PROPERTY(double discount_base_percent MEMBER discount_base_percent STORED false FINAL)
    Q_PROPERTY(bool in_work MEMBER in_work STORED false FINAL)
    Q_PROPERTY(bool is_recipe_change MEMBER is_recipe_change STORED false FINAL)
    Q_PROPERTY(int recipe_id MEMBER recipe_id FINAL)
    Q_PROPERTY(int recipe_price MEMBER recipe_price STORED false FINAL)
    Q_PROPERTY(QString status MEMBER status FINAL)
    Q_PROPERTY(QString return_uuid MEMBER return_uuid FINAL)
    Q_PROPERTY(QString markcode MEMBER markcode FINAL)
    Q_PROPERTY(QString rr_status MEMBER rr_status FINAL)
    Q_PROPERTY(QString rr_description MEMBER rr_description FINAL)
    Q_PROPERTY(QString lmchz_status MEMBER lmchz_status FINAL)
    Q_PROPERTY(QString lmchz_description MEMBER lmchz_description FINAL)
    Q_PROPERTY(QString oism_status MEMBER oism_status FINAL)
    Q_PROPERTY(QString oism_description MEMBER oism_description FINAL)
    Q_PROPERTY(QString egais_status MEMBER egais_status FINAL)
    Q_PROPERTY(QString egais_description MEMBER egais_description FINAL)
    Q_PROPERTY(QString tspiot_status MEMBER tspiot_status FINAL)
    Q_PROPERTY(QString tspiot_description MEMBER tspiot_description FINAL)
    Q_PROPERTY(QString comment MEMBER comment FINAL)
    Q_PROPERTY(QString warehouse_writeoff_reason_uuid MEMBER warehouse_writeoff_reason_uuid FINAL)
    Q_PROPERTY(bool is_writeoff MEMBER is_writeoff STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt_item");

    ReceiptItem() = default;
    ~ReceiptItem() override;

    // Every property, uuid and created_at equal; updated_at and marks take no part.
    bool deepEqual(const ReceiptItem& other) const { return sameAs(other); }

    // Takes part in deepEqual() like every declared property, so a line with id 0 differs from its
    // otherwise equal copy with id 7.
    int id = 0;
    QString receipt_uuid;
    int menu_id = 0;
    // A uuid text, although Menu refers to its nomenclature by int id; compare it with
    // Nomenclature::uuid.
    QString nomenclature_uuid;
    int menu_price = 0;
    int price = 0;
    int discount_id = 0;
    int discount_amount = 0;
    int discount_receipt = 0;
    // A double, so part quantities are possible, while price and total are ints. A price of 333
    // times 0.5 is 166.5, and plain conversion to int drops the fraction and gives 166; code that
    // stores such a product in total has to choose its rounding.
    double quantity = 0.0;
    int expense_bonus = 0;
    int total = 0;
    int replenishment_bonus = 0;
    int created_by = 0;
    int discount_base_sum = 0;
    // A double here but an int in Order and Receipt, so a percent such as 7.5 can be held by a
    // line and not by those two. Going from them to a line loses nothing.
    double discount_base_percent = 0.0;
    bool in_work = false; // sent to the kitchen
    bool is_recipe_change = false; // has ReceiptItemRecipeChange rows
    int recipe_id = 0;
    int recipe_price = 0;
    // A new object has an empty text here, which is not PENDING_STATUS; code that looks for
    // pending lines will not find it until the status is set.
    QString status; // a ReceiptItemStatus code
    QString return_uuid;
    QString markcode;
    // Each check has a status and a description. They start empty, and an empty status equals none
    // of the codes, so a line with no status set can be told from one that is pending, failed or
    // cancelled.
    QString rr_status;
    QString rr_description;
    QString lmchz_status;
    QString lmchz_description;
    QString oism_status;
    QString oism_description;
    QString egais_status;
    QString egais_description;
    QString tspiot_status;
    QString tspiot_description;
    QString comment;
    QString warehouse_writeoff_reason_uuid;
    bool is_writeoff = false;
    // In SQL a filter such as deleted_at = 0 does not match NULL, so it would miss the live lines.
    qint64 deleted_at = 0; // NULL while 0: live items have deleted_at IS NULL
};

Q_DECLARE_METATYPE(ReceiptItem)
