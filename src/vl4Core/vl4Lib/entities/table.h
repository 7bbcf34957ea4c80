#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A table on a hall plan (table "table"; an SQL keyword, quote it in statements),
// read from the store.
class Table : public ReadRecord<Table>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString hall_uuid MEMBER hall_uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(double x MEMBER x FINAL)
    Q_PROPERTY(double y MEMBER y FINAL)
    Q_PROPERTY(double width MEMBER width FINAL)
    Q_PROPERTY(double height MEMBER height FINAL)
    Q_PROPERTY(QString shape MEMBER shape FINAL)
    Q_PROPERTY(int max_guests MEMBER max_guests FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("table");

    Table() = default;
    ~Table() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    QString hall_uuid;
    QString name;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    QString shape;
    int max_guests = 0;
};

Q_DECLARE_METATYPE(Table)
