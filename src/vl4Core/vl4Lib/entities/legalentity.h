/*
 * Describes one legal entity row as a gadget whose properties name the columns.
 * ReadRecord<LegalEntity> builds one codec from that property list and fills the fields through
 * fromQuery(), after which isValid() tells whether an id was read. A member added without a
 * Q_PROPERTY would stay out of the reading.
 */
#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A seller of the venue (table "legal_entity", keyed by uuid), read from the store.
// Valid when its id is set.
class LegalEntity : public ReadRecord<LegalEntity>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(int parent_id MEMBER parent_id FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(QString taxation MEMBER taxation FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString reverse_name MEMBER reverse_name FINAL)
    Q_PROPERTY(QString inn MEMBER inn FINAL)
    Q_PROPERTY(QString kpp MEMBER kpp FINAL)
    Q_PROPERTY(QString legal_address MEMBER legal_address FINAL)
    Q_PROPERTY(QString post_address MEMBER post_address FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("legal_entity");

    LegalEntity() = default;
    ~LegalEntity() override;

    // An id column that is NULL or not selected reads as 0, so a query for just uuid and name
    // gives a filled record that still is not valid.
    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    int parent_id = 0;
    QString type;
    QString taxation;
    QString name;
    QString reverse_name;
    QString inn;
    QString kpp;
    QString legal_address;
    QString post_address;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(LegalEntity)
