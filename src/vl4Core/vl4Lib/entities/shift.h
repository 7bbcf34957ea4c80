#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One work shift (table "shift"): the general shift of the point or a
// personal shift of one staff user under its parent shift.
class Shift : public GadgetRecord<Shift, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString parent_uuid MEMBER parent_uuid FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(QString created_comment MEMBER created_comment FINAL)
    Q_PROPERTY(QString closed_comment MEMBER closed_comment FINAL)
    Q_PROPERTY(int created_amount MEMBER created_amount STORED false FINAL)
    Q_PROPERTY(int closed_amount MEMBER closed_amount STORED false FINAL)
    Q_PROPERTY(int number MEMBER number STORED false FINAL)
    Q_PROPERTY(int user_id MEMBER user_id STORED false FINAL)
    Q_PROPERTY(bool is_fiscal MEMBER is_fiscal STORED false FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong closed_at MEMBER closed_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("shift");
    inline static const QString GENERAL_TYPE = QStringLiteral("general");
    inline static const QString PERSONAL_TYPE = QStringLiteral("personal");

    Shift() = default;
    ~Shift() override;

    // Opened (created_at set) and not yet closed.
    bool isOpen() const { return closed_at == 0 && created_at != 0; }

    int id = 0;
    QString parent_uuid;
    QString type;
    QString created_comment;
    QString closed_comment;
    int created_amount = 0;
    int closed_amount = 0;
    int number = 0;
    int user_id = 0;
    bool is_fiscal = false;
    int created_by = 0;
    // created_at and updated_at are the inherited time stamps.
    qint64 closed_at = 0;
};

Q_DECLARE_METATYPE(Shift)
