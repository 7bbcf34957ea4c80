#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// A guest with a loyalty account (table "client"). A new client is male and active.
class Client : public GadgetRecord<Client, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString firstname MEMBER firstname FINAL)
    Q_PROPERTY(QString lastname MEMBER lastname FINAL)
    Q_PROPERTY(QString patronymic MEMBER patronymic FINAL)
    Q_PROPERTY(QString phone_number MEMBER phone_number FINAL)
    Q_PROPERTY(QString date_birth MEMBER date_birth FINAL)
    Q_PROPERTY(bool is_male MEMBER is_male STORED false FINAL)
    Q_PROPERTY(int bonus_balance MEMBER bonus_balance STORED false FINAL)
    Q_PROPERTY(QString card_number MEMBER card_number FINAL)
    Q_PROPERTY(QString comment MEMBER comment FINAL)
    Q_PROPERTY(QString email MEMBER email FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active STORED false FINAL)
    Q_PROPERTY(int discount_id MEMBER discount_id FINAL)
    Q_PROPERTY(int total_spent MEMBER total_spent STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("client");

    Client() = default;
    ~Client() override;

    int id = 0;
    QString firstname;
    QString lastname;
    QString patronymic;
    QString phone_number;
    QString date_birth; // kept as the cloud gives it
    bool is_male = true;
    int bonus_balance = 0;
    QString card_number;
    QString comment;
    QString email;
    bool is_active = true;
    int discount_id = 0; // 0 for none
    int total_spent = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(Client)
