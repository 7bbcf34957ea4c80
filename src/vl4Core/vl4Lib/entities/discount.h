#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A discount rule (table "discount"), read from the store.
class Discount : public ReadRecord<Discount>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(int percent MEMBER percent FINAL)
    Q_PROPERTY(int sum MEMBER sum FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(QString entity MEMBER entity FINAL)
    Q_PROPERTY(QString entity_io_type MEMBER entity_io_type FINAL)
    Q_PROPERTY(QString calc_type MEMBER calc_type FINAL)
    Q_PROPERTY(QString for_ MEMBER for_ FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(bool is_default MEMBER is_default FINAL)
    Q_PROPERTY(bool is_steps MEMBER is_steps FINAL)
    Q_PROPERTY(int birthday_bonus MEMBER birthday_bonus FINAL)
    Q_PROPERTY(int birthday_before_days MEMBER birthday_before_days FINAL)
    Q_PROPERTY(int birthday_after_days MEMBER birthday_after_days FINAL)
    Q_PROPERTY(int bonus_expired_days MEMBER bonus_expired_days FINAL)
    Q_PROPERTY(int maximum_payment_with_bonus MEMBER maximum_payment_with_bonus FINAL)
    Q_PROPERTY(int welcome_bonus MEMBER welcome_bonus FINAL)
    Q_PROPERTY(QString schedule MEMBER schedule FINAL)
    Q_PROPERTY(bool is_replenishment_with_expense_bonus MEMBER is_replenishment_with_expense_bonus FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("discount");
    inline static const QString TYPE_CLIENT_BONUS = QStringLiteral("client_bonus");
    inline static const QString TYPE_CLIENT_SIMPLE = QStringLiteral("client_simple");
    inline static const QString TYPE_N_PLUS_ONE = QStringLiteral("n_plus_one");
    inline static const QString TYPE_SIMPLE = QStringLiteral("simple");
    inline static const QString ENTITY_NONE = QStringLiteral("non_entity");
    inline static const QString ENTITY_MENU = QStringLiteral("menu");
    inline static const QString ENTITY_MENU_CATEGORY = QStringLiteral("menu_category");
    inline static const QString FOR_RECEIPT = QStringLiteral("receipt");
    inline static const QString FOR_RECEIPT_ITEM = QStringLiteral("receipt_item");

    Discount() = default;
    ~Discount() override;

    bool isValid() const override { return id != 0; }
    // May be taken by an order now: stored, active and not deleted.
    bool mayBeApplied() const { return isValid() && is_active && deleted_at == 0; }

    int id = 0;
    QString type; // one of the TYPE_ codes
    QString name;
    int percent = 0;
    int sum = 0;
    QString description;
    QString entity; // one of the ENTITY_ codes
    QString entity_io_type;
    QString calc_type;
    QString for_; // the column "for": one of the FOR_ codes
    bool is_active = false;
    bool is_default = false;
    bool is_steps = false;
    int birthday_bonus = 0;
    int birthday_before_days = 0;
    int birthday_after_days = 0;
    int bonus_expired_days = 0;
    int maximum_payment_with_bonus = 0; // stored as text, read as a number
    int welcome_bonus = 0;
    QString schedule; // JSON object text of weekly time windows
    bool is_replenishment_with_expense_bonus = true;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(Discount)
