#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One keg of draught drink (table "keg") with its contents, tap and marking data.
class Keg : public GadgetRecord<Keg, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int menu_id MEMBER menu_id STORED false FINAL)
    Q_PROPERTY(int nomenclature_id MEMBER nomenclature_id STORED false FINAL)
    Q_PROPERTY(double quantity MEMBER quantity FINAL)
    Q_PROPERTY(double used_quantity MEMBER used_quantity FINAL)
    Q_PROPERTY(QString tap_id MEMBER tap_id FINAL)
    Q_PROPERTY(QString markcode MEMBER markcode FINAL)
    Q_PROPERTY(QString rr_status MEMBER rr_status FINAL)
    Q_PROPERTY(QString rr_description MEMBER rr_description FINAL)
    Q_PROPERTY(qlonglong produced_at MEMBER produced_at FINAL)
    Q_PROPERTY(qlonglong opened_at MEMBER opened_at FINAL)
    Q_PROPERTY(qlonglong expired_at MEMBER expired_at FINAL)
    Q_PROPERTY(qlonglong rotted_at MEMBER rotted_at FINAL)
    Q_PROPERTY(int created_by MEMBER created_by STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("keg");

    Keg() = default;
    ~Keg() override;

    int id = 0;
    int menu_id = 0;
    int nomenclature_id = 0;
    double quantity = 0.0;
    double used_quantity = 0.0;
    QString tap_id; // Tap::id
    QString markcode;
    QString rr_status; // copied to the receipt items poured from the keg
    QString rr_description;
    qint64 produced_at = 0;
    qint64 opened_at = 0;
    qint64 expired_at = 0;
    qint64 rotted_at = 0;
    int created_by = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(Keg)
