#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A kitchen department (table "department"), read from the store.
class Department : public ReadRecord<Department>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("department");

    Department() = default;
    ~Department() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString name;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(Department)
