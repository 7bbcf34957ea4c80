/*
 * Holds one stock item or dish together with the text codes that its type and sale specification
 * are compared with. Rows come in through ReadRecord::fromQuery(), which walks the declared
 * properties; isValid() and isKeg() then answer from the fields just read and keep no state of
 * their own. The codes are stored values, so changing the text of one would stop it from matching
 * rows already written.
 */
#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A stock item or dish (table "nomenclature"), read from the store.
class Nomenclature : public ReadRecord<Nomenclature>
{
    // Supplies the staticMetaObject from which recordCodec() is built on first use. The codec is a
    // function-local static, so one instance serves every Nomenclature that is read.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(int category_id MEMBER category_id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString sale_specification MEMBER sale_specification FINAL)
    Q_PROPERTY(int default_quantity_gross MEMBER default_quantity_gross FINAL)
    Q_PROPERTY(int default_quantity_net MEMBER default_quantity_net FINAL)
    Q_PROPERTY(int default_quantity MEMBER default_quantity FINAL)
    Q_PROPERTY(int default_quantity_writeoff MEMBER default_quantity_writeoff FINAL)
    Q_PROPERTY(int default_cold_percent MEMBER default_cold_percent FINAL)
    Q_PROPERTY(int default_hot_percent MEMBER default_hot_percent FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(QString compound MEMBER compound FINAL)
    Q_PROPERTY(QString allergens MEMBER allergens FINAL)
    Q_PROPERTY(double carbohydrate MEMBER carbohydrate FINAL)
    Q_PROPERTY(double fat MEMBER fat FINAL)
    Q_PROPERTY(double protein MEMBER protein FINAL)
    Q_PROPERTY(double kilocalories MEMBER kilocalories FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(QString measurement MEMBER measurement FINAL)
    Q_PROPERTY(QString measurement_code MEMBER measurement_code FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("nomenclature");
    // Plain texts, not an enum: a stored value outside this list is still read into
    // sale_specification unchanged and simply equals none of the codes.
    inline static const QString SALE_SPECIFICATION_LIGHT_ALCOHOL = QStringLiteral("light_alcohol");
    inline static const QString SALE_SPECIFICATION_STRONG_ALCOHOL = QStringLiteral("strong_alcohol");
    inline static const QString SALE_SPECIFICATION_KEG_NON_ALCOHOL = QStringLiteral("keg_non_alcohol");
    inline static const QString SALE_SPECIFICATION_KEG_ALCOHOL = QStringLiteral("keg_alcohol");
    inline static const QString SALE_SPECIFICATION_CIGARETTE = QStringLiteral("cigarette");
    inline static const QString SALE_SPECIFICATION_SIMPLE = QStringLiteral("simple");
    inline static const QString TYPE_RECIPE = QStringLiteral("recipe");
    inline static const QString TYPE_PRODUCT = QStringLiteral("product");

    Nomenclature() = default;
    ~Nomenclature() override;

    bool isValid() const override { return id != 0; }

    // Sold from a keg (either keg code, compared exactly).
    bool isKeg() const
    {
        // "keg_alcohol" and "keg_non_alcohol" give true; "light_alcohol", an empty text and
        // "KEG_ALCOHOL" give false, as QString comparison is case-sensitive. A further keg code
        // would have to be added to this condition as well as to the constants.
        return sale_specification == SALE_SPECIFICATION_KEG_ALCOHOL
            || sale_specification == SALE_SPECIFICATION_KEG_NON_ALCOHOL;
    }

    int id = 0;
    QString uuid;
    int category_id = 0;
    QString type; // TYPE_RECIPE or TYPE_PRODUCT
    QString name;
    QString sale_specification; // one of the SALE_SPECIFICATION_ codes
    // The default quantities and percentages are whole numbers, while the nutrition values below
    // are doubles; assigning 12.5 to one of these ints would keep 12.
    int default_quantity_gross = 0;
    int default_quantity_net = 0;
    int default_quantity = 0;
    int default_quantity_writeoff = 0;
    int default_cold_percent = 0;
    int default_hot_percent = 0;
    QString description;
    QString compound;
    QString allergens;
    double carbohydrate = 0.0;
    double fat = 0.0;
    double protein = 0.0;
    double kilocalories = 0.0;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
    QString image;
    QString measurement;
    // A text, unlike the int Menu::measurement_code. A NULL column gives an empty text here, not a
    // zero.
    QString measurement_code;
};

Q_DECLARE_METATYPE(Nomenclature)
