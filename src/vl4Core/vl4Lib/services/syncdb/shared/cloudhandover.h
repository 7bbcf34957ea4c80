#pragma once

#include "entities/sync.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What a master terminal hands on to the cloud of a batch it took from
// another terminal of the venue: one outbox row per record of the tables the
// cloud takes back (others, and elements that are not records, are left out),
// each with its own uuid and the record's "uuid", "updated_by" and
// "updated_at". The rows go to the outbox in the batch's own transaction
// (EntitiesUpdater), so that a batch is never stored without them. `origin`:
// the sender id of the device whose data the batch is (Sync::origin; empty
// for rows of this terminal's own).
namespace CloudHandOver {

// The tables, in the order their rows are made.
const QList<QString>& tables();
QList<Sync> rows(const QJsonObject& batch, const QString& origin = QString());

} // namespace CloudHandOver
