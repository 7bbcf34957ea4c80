#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A recipe (tech card) of a nomenclature (table "recipe"), read from the store.
class Recipe : public ReadRecord<Recipe>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(int nomenclature_id MEMBER nomenclature_id FINAL)
    Q_PROPERTY(int recipe_size_id MEMBER recipe_size_id FINAL)
    Q_PROPERTY(bool is_default MEMBER is_default FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(int price MEMBER price FINAL)
    Q_PROPERTY(double quantity MEMBER quantity FINAL)
    Q_PROPERTY(double active_from MEMBER active_from FINAL)
    Q_PROPERTY(double active_to MEMBER active_to FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)
    Q_PROPERTY(double quantity_in MEMBER quantity_in FINAL)
    Q_PROPERTY(double min_quantity_in MEMBER min_quantity_in FINAL)
    Q_PROPERTY(double step_quantity_in MEMBER step_quantity_in FINAL)
    Q_PROPERTY(QString process_description MEMBER process_description FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("recipe");

    Recipe() = default;
    ~Recipe() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    int nomenclature_id = 0;
    int recipe_size_id = 0;
    bool is_default = false;
    QString name;
    int price = 0;
    double quantity = 0.0;
    double active_from = 0.0;
    double active_to = 0.0;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
    double quantity_in = 0.0;
    double min_quantity_in = 0.0;
    double step_quantity_in = 0.0;
    QString process_description;
};

Q_DECLARE_METATYPE(Recipe)
