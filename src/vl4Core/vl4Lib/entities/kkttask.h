#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// One task run on a fiscal register (table "kkt_task"): the register, the task,
// the JSON sent, the answer and the outcome. The four texts that the table
// requires are written as '' rather than NULL when empty, so that the record
// of a run is never refused.
class KktTask : public GadgetRecord<KktTask, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(QString kkt_uuid MEMBER kkt_uuid STORED false FINAL)
    Q_PROPERTY(QString kkt_name MEMBER kkt_name STORED false FINAL)
    Q_PROPERTY(QString name MEMBER name STORED false FINAL)
    Q_PROPERTY(QString body MEMBER body STORED false FINAL)
    Q_PROPERTY(QString answer MEMBER answer FINAL)
    Q_PROPERTY(int error_code MEMBER error_code FINAL)
    Q_PROPERTY(QString error_message MEMBER error_message FINAL)
    Q_PROPERTY(bool is_completed MEMBER is_completed FINAL)
    Q_PROPERTY(qlonglong completed_at MEMBER completed_at FINAL)
    Q_PROPERTY(int created_by MEMBER created_by FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("kkt_task");

    KktTask() = default;
    ~KktTask() override;

    QString kkt_uuid;
    QString kkt_name;
    QString name; // the name the task gives itself
    QString body; // the task JSON, compact
    QString answer; // the answer JSON, compact
    int error_code = 0; // 0 when the task succeeded
    QString error_message;
    bool is_completed = false;
    qint64 completed_at = 0;
    int created_by = 0;
    // uuid: the inherited base field, declared as property above.

    // Not a column (never stored nor sent): the task list reads it with the
    // rows. The receipt the row's failed sale is linked to has its fiscal
    // record.
    bool receiptRecorded = false;
};

Q_DECLARE_METATYPE(KktTask)
