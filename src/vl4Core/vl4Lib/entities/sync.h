#pragma once

#include "entities/readrecord.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One row of the sync outbox (tables "sync" and "http_sync"): one local change
// waiting to be sent to the cloud.
class Sync : public ReadRecord<Sync>
{
    Q_GADGET
    Q_PROPERTY(qlonglong id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString entity_uuid MEMBER entity_uuid FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    // The compact JSON text of an object in the store; any other text reads as {}.
    Q_PROPERTY(QJsonObject body MEMBER body FINAL)
    Q_PROPERTY(bool is_sync MEMBER is_sync FINAL)
    Q_PROPERTY(int updated_by MEMBER updated_by FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(QString origin MEMBER origin FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("sync");

    Sync() = default;
    ~Sync() override;

    bool isValid() const override { return id != 0; }

    // The body as an object: `body` when it is set, else the object of `bodyText`.
    QJsonObject bodyObject() const;
    // The body as the store keeps it: `bodyText`, or the compact text of `body`.
    QByteArray compactBody() const;

    qint64 id = 0;
    QString uuid;
    QString entity_uuid;
    QString name;
    QJsonObject body;
    // The compact JSON text of the body, where the row was made from a
    // record's changes (SyncModel::rowFor): stored as it stands; `body` stays
    // empty until the row is announced (SyncModel::inserted). Empty in every
    // other row.
    QByteArray bodyText;
    bool is_sync = false;
    int updated_by = 0;
    qint64 updated_at = 0;
    // The sender id of the device whose data a master hands on in this row
    // (CloudHandOver); empty for this terminal's own changes. That device
    // holds the row already. Stored in "sync" only ("http_sync" has none).
    QString origin;
};

Q_DECLARE_METATYPE(Sync)
