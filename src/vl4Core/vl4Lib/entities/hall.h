#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A hall of the venue (table "hall"), read from the store.
class Hall : public ReadRecord<Hall>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("hall");

    Hall() = default;
    ~Hall() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    QString name;
};

Q_DECLARE_METATYPE(Hall)
