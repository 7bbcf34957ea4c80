#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// One option of a recipe change (table "recipe_change_to"), read from the store.
class RecipeChangeTo : public ReadRecord<RecipeChangeTo>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int recipe_change_id MEMBER recipe_change_id FINAL)
    Q_PROPERTY(int nomenclature_recipe_id MEMBER nomenclature_recipe_id FINAL)
    Q_PROPERTY(int nomenclature_id MEMBER nomenclature_id FINAL)
    Q_PROPERTY(double step_quantity MEMBER step_quantity FINAL)
    Q_PROPERTY(int step_max MEMBER step_max FINAL)
    Q_PROPERTY(int step_min MEMBER step_min FINAL)
    Q_PROPERTY(bool is_sub_free MEMBER is_sub_free FINAL)
    Q_PROPERTY(int price MEMBER price FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("recipe_change_to");

    RecipeChangeTo() = default;
    ~RecipeChangeTo() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    int recipe_change_id = 0;
    int nomenclature_recipe_id = 0; // the Recipe the added nomenclature is prepared by
    int nomenclature_id = 0;
    double step_quantity = 0.0;
    int step_max = 0;
    int step_min = 0;
    bool is_sub_free = false;
    int price = 0;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(RecipeChangeTo)
