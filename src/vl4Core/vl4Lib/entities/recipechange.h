#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A recipe change (modifier group) of a nomenclature or recipe (table "recipe_change"),
// read from the store.
class RecipeChange : public ReadRecord<RecipeChange>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(int recipe_change_group_id MEMBER recipe_change_group_id FINAL)
    Q_PROPERTY(int nomenclature_recipe_id MEMBER nomenclature_recipe_id FINAL)
    Q_PROPERTY(int nomenclature_id MEMBER nomenclature_id FINAL)
    Q_PROPERTY(bool is_required MEMBER is_required FINAL)
    Q_PROPERTY(bool is_multiple MEMBER is_multiple FINAL)
    Q_PROPERTY(int max_steps MEMBER max_steps FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("recipe_change");

    RecipeChange() = default;
    ~RecipeChange() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    int recipe_change_group_id = 0;
    int nomenclature_recipe_id = 0;
    int nomenclature_id = 0;
    bool is_required = false;
    bool is_multiple = false;
    int max_steps = 0;
    QString name;
    QString type;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(RecipeChange)
