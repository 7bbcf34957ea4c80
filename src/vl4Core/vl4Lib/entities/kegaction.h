#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One movement of a keg (table "keg_action"): attached, detached, sold from,
// spilled. TYPE_SELL is "sale", not "sell".
class KegAction : public GadgetRecord<KegAction, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString keg_uuid MEMBER keg_uuid FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(double quantity MEMBER quantity FINAL)
    Q_PROPERTY(QString receipt_item_uuid MEMBER receipt_item_uuid FINAL)
    Q_PROPERTY(QString tap_id MEMBER tap_id FINAL)
    Q_PROPERTY(int created_by MEMBER created_by STORED false FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("keg_action");
    inline static const QString TYPE_ATTACH = QStringLiteral("attach");
    inline static const QString TYPE_DETACH = QStringLiteral("detach");
    inline static const QString TYPE_SELL = QStringLiteral("sale");
    inline static const QString TYPE_SPILL = QStringLiteral("spill");

    KegAction() = default;
    ~KegAction() override;

    int id = 0;
    QString keg_uuid;
    QString type; // one of the TYPE_ codes
    double quantity = 0.0;
    QString receipt_item_uuid; // the item a sale belongs to
    QString tap_id;
    int created_by = 0;
    qint64 deleted_at = 0;
};

Q_DECLARE_METATYPE(KegAction)
