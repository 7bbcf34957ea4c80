/*
 * Declares the menu item as a plain value: public fields, and a Q_PROPERTY over each so that
 * generic code can reach them by name through the meta-object. GadgetRecord is given the class
 * itself and the base SyncEntityV2, which brings the inherited created_at and updated_at. Setting
 * one field changes no other, so code that sets a mark also sets the fields that go with it. The
 * type can be copied and declared as a metatype, so it can travel in a QVariant.
 */
#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One sellable menu item (table "menu"): prices, category, department, fiscal and
// display attributes, nutrition, favourite and stop-list marks, bonus limits.
class Menu : public GadgetRecord<Menu, SyncEntityV2>
{
    // STORED false makes QMetaProperty::isStored() return false for price and sort_position; the
    // other properties keep the default, true. The flag does not change how a property is read or
    // written, so generic code sees it just when it asks.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int category_id MEMBER category_id FINAL)
    Q_PROPERTY(QString legal_entity_uuid MEMBER legal_entity_uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString vat MEMBER vat FINAL)
    Q_PROPERTY(QString taxation MEMBER taxation FINAL)
    Q_PROPERTY(int price MEMBER price STORED false FINAL)
    Q_PROPERTY(int min_price MEMBER min_price FINAL)
    Q_PROPERTY(bool is_bulk MEMBER is_bulk FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(bool is_free_price MEMBER is_free_price FINAL)
    Q_PROPERTY(int sort_position MEMBER sort_position STORED false FINAL)
    Q_PROPERTY(int nomenclature_id MEMBER nomenclature_id FINAL)
    Q_PROPERTY(int department_id MEMBER department_id FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString icon_color MEMBER icon_color FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(QString compound MEMBER compound FINAL)
    Q_PROPERTY(QString allergens MEMBER allergens FINAL)
    Q_PROPERTY(double carbohydrate MEMBER carbohydrate FINAL)
    Q_PROPERTY(double fat MEMBER fat FINAL)
    Q_PROPERTY(double protein MEMBER protein FINAL)
    Q_PROPERTY(double kilocalories MEMBER kilocalories FINAL)
    Q_PROPERTY(QString measurement MEMBER measurement FINAL)
    Q_PROPERTY(int measurement_code MEMBER measurement_code FINAL)
    Q_PROPERTY(int kkt_payment_object_id MEMBER kkt_payment_object_id FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(bool is_favorite MEMBER is_favorite FINAL)
    Q_PROPERTY(int favorite_by MEMBER favorite_by FINAL)
    Q_PROPERTY(qlonglong favorite_at MEMBER favorite_at FINAL)
    Q_PROPERTY(bool is_stopped MEMBER is_stopped FINAL)
    Q_PROPERTY(int stopped_by MEMBER stopped_by FINAL)
    Q_PROPERTY(qlonglong stopped_at MEMBER stopped_at FINAL)
    Q_PROPERTY(QString stopped_comment MEMBER stopped_comment FINAL)
    Q_PROPERTY(QString background_color MEMBER background_color FINAL)
    Q_PROPERTY(double max_discount_percent MEMBER max_discount_percent FINAL)
    Q_PROPERTY(double max_expense_bonus_percent MEMBER max_expense_bonus_percent FINAL)
    Q_PROPERTY(double max_replenishment_bonus_percent MEMBER max_replenishment_bonus_percent FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("menu");

    Menu() = default;
    // Declaring a destructor suppresses the implicit move operations, so std::move on a Menu makes
    // a copy. The copy shares the text data of its QString members until one side changes it.
    ~Menu() override;

    int id = 0;
    int category_id = 0;
    QString legal_entity_uuid;
    QString name;
    QString vat;
    QString taxation;
    int price = 0;
    int min_price = 0;
    bool is_bulk = false;
    bool is_active = false;
    bool is_free_price = false;
    int sort_position = 0;
    // An int id, while ReceiptItem refers to a nomenclature by uuid text; Nomenclature carries
    // both keys and so can link the two.
    int nomenclature_id = 0;
    int department_id = 0;
    QString image;
    QString icon;
    QString icon_color;
    QString description;
    QString compound;
    QString allergens;
    double carbohydrate = 0.0;
    double fat = 0.0;
    double protein = 0.0;
    double kilocalories = 0.0;
    QString measurement;
    // An int here, but Nomenclature::measurement_code is a QString, so comparing or copying
    // between them needs a conversion.
    int measurement_code = 0;
    int kkt_payment_object_id = 0;
    qint64 deleted_at = 0;
    bool is_favorite = false;
    int favorite_by = 0;
    qint64 favorite_at = 0;
    bool is_stopped = false;
    int stopped_by = 0;
    qint64 stopped_at = 0;
    QString stopped_comment;
    QString background_color;
    // The three limits start at 100, unlike the other numbers, which start at 0: a Menu to which
    // nothing was assigned carries the full percentage and not none. They are doubles, so a limit
    // such as 12.5 keeps its fraction.
    double max_discount_percent = 100.0;
    double max_expense_bonus_percent = 100.0;
    double max_replenishment_bonus_percent = 100.0;
    // updated_at, created_at: the inherited base fields, declared as properties above.
};

Q_DECLARE_METATYPE(Menu)
