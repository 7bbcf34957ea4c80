#pragma once

#include "entities/tablebookingtotable.h"
#include "flows/flowframe.h"
#include "repos/entityrepo.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class BackSyncDBService;

// Base of the flows that book tables and delete bookings. They work cloud
// first: the order with its booking goes to the cloud in one request, and
// only when the cloud took it are the rows written locally, in one
// transaction and without outbox rows (the cloud's own sync brings them to
// the other terminals). The store is read before the request and written
// after it, so that no write lock is held while the cloud answers.
class IBookingFlow : public FlowFrame
{
protected:
    IBookingFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                 const FlowLogSite& log);

    // Sends one resource request ({"orders": body}) and waits for the cloud's
    // answer; its failure is thrown.
    void sendToCloud(const QJsonObject& request) const;

    // Writes a record as it is, in the transaction, without an outbox row.
    template <class T>
    static void write(FlowTransaction& tx, const QList<T>& records)
    {
        if (!records.isEmpty())
            EntityRepo::insertRowsOn(tx.database(), EntityRepo::rowsOf(records));
    }
    template <class T>
    static void write(FlowTransaction& tx, const T& record)
    {
        write(tx, QList<T>{record});
    }

    // The booking's live table links.
    QList<TableBookingToTable> storedLinks(const QString& bookingUuid) const;

    // The present time as the booking tables keep it: UTC,
    // "yyyy-MM-ddThh:mm:ss.zzz+00:00".
    static QString nowText();

    BackSyncDBService* syncService;
};
