#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One modifier of a receipt item (table "receipt_item_recipe_change"): an option
// of a recipe change added with its own price, or an ingredient removed.
class ReceiptItemRecipeChange : public GadgetRecord<ReceiptItemRecipeChange, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString receipt_item_uuid MEMBER receipt_item_uuid FINAL)
    Q_PROPERTY(int base_price MEMBER base_price STORED false FINAL)
    Q_PROPERTY(int price MEMBER price STORED false FINAL)
    Q_PROPERTY(int discount_amount MEMBER discount_amount STORED false FINAL)
    Q_PROPERTY(int total MEMBER total STORED false FINAL)
    Q_PROPERTY(int recipe_change_to_id MEMBER recipe_change_to_id FINAL)
    Q_PROPERTY(int discount_receipt_amount MEMBER discount_receipt_amount STORED false FINAL)
    Q_PROPERTY(double step_quantity MEMBER step_quantity STORED false FINAL)
    Q_PROPERTY(double quantity MEMBER quantity STORED false FINAL)
    Q_PROPERTY(bool is_removed MEMBER is_removed STORED false FINAL)
    Q_PROPERTY(QString removed_nomenclature_uuid MEMBER removed_nomenclature_uuid FINAL)
    Q_PROPERTY(QString removed_nomenclature_recipe_uuid MEMBER removed_nomenclature_recipe_uuid FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt_item_recipe_change");

    ReceiptItemRecipeChange() = default;
    ~ReceiptItemRecipeChange() override;

    // Every property but updated_at, and uuid, equal; marks take no part.
    bool deepEqual(const ReceiptItemRecipeChange& other) const { return sameAs(other); }

    int id = 0;
    QString receipt_item_uuid;
    int base_price = 0;
    int price = 0;
    int discount_amount = 0;
    int total = 0;
    int recipe_change_to_id = 0; // RecipeChangeTo::id
    int discount_receipt_amount = 0;
    double step_quantity = 0.0;
    double quantity = 0.0;
    bool is_removed = false; // an ingredient removed rather than an option added
    QString removed_nomenclature_uuid;
    QString removed_nomenclature_recipe_uuid;
    qint64 deleted_at = 0;
    // created_at, updated_at: the inherited base fields, declared as properties above.
};

Q_DECLARE_METATYPE(ReceiptItemRecipeChange)
