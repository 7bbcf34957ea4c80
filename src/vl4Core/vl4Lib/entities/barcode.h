#pragma once

#include "entities/readrecord.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// A barcode of a menu item (table "barcode"), read from the store.
class Barcode : public ReadRecord<Barcode>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int menu_id MEMBER menu_id FINAL)
    Q_PROPERTY(QByteArray barcode MEMBER barcode FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("barcode");

    Barcode() = default;
    ~Barcode() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    int menu_id = 0; // Menu::id of the item
    QByteArray barcode;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(Barcode)
