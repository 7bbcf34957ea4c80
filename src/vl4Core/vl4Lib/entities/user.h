#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// One staff user of the point (table "user_general"), read from the store.
class User : public ReadRecord<User>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString firstname MEMBER firstname FINAL)
    Q_PROPERTY(QString lastname MEMBER lastname FINAL)
    Q_PROPERTY(QString patronymic MEMBER patronymic FINAL)
    Q_PROPERTY(QString pin MEMBER pin FINAL)
    Q_PROPERTY(QString role_description MEMBER role_description FINAL)
    Q_PROPERTY(QString access MEMBER access FINAL)
    Q_PROPERTY(QString email MEMBER email FINAL)
    Q_PROPERTY(QString phone_number MEMBER phone_number FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(QString inn MEMBER inn FINAL)
    Q_PROPERTY(QString tip_code MEMBER tip_code FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("user_general");

    User() = default;
    ~User() override;

    bool isValid() const override { return id != 0; }
    // The cashier's name on fiscal documents: surname, first name and
    // patronymic, the missing ones left out.
    QString fiscalName() const;

    int id = 0;
    QString firstname;
    QString lastname;
    QString patronymic;
    QString pin;
    QString role_description;
    QString access;
    QString email;
    QString phone_number;
    bool is_active = true;
    QString inn;
    QString tip_code;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(User)
