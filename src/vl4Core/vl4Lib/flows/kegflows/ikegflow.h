#pragma once

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "flows/flowframe.h"

#include <QJsonObject>
#include <QString>

// The descriptive fields of a keg that the create and edit flows take from
// their arguments: "menu_id", "quantity" (whole number), "tap_id",
// "produced_at", "expired_at", "rotted_at" (Unix seconds), "markcode",
// "rr_status", "rr_description".
struct KegFields
{
    int menuId = 0;
    int quantity = 0;
    QString tapId;
    qint64 producedAt = 0;
    qint64 expiredAt = 0;
    qint64 rottedAt = 0;
    QString markcode;
    QString rrStatus;
    QString rrDescription;
};

// Base of the keg flows: each runs in one transaction, writes the keg (and
// the event it records, a KegAction) with their outbox rows, and signals the
// keg tables after the commit. A tap holds one keg at a time: a keg that is
// not deleted and names the tap occupies it.
class IKegFlow : public FlowFrame
{
protected:
    IKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
             const FlowLogSite& log);

    // The keg with the uuid (deleted ones too); throws TextException(notFound)
    // when there is none.
    Keg findKeg(const QString& uuid, const char* notFound) const;
    // Throws TextException("К крану уже подключена кега") when a keg other
    // than `kegUuid` occupies the tap.
    void requireFreeTap(const QString& tapId, const QString& kegUuid) const;
    // A new event of the keg, written by the current user at `time`.
    KegAction newAction(const Keg& keg, const QString& type, double quantity, const QString& tapId, qint64 time) const;
    // Writes the keg and (when given) its event, and names the tables to signal.
    static void save(FlowTransaction& tx, const Keg& keg, const KegAction* action);
    // A date given for a keg stands for the end of that day: the value plus
    // 86399 seconds; 0 stays 0.
    static qint64 endOfDay(qint64 value);
    static KegFields readFields(const QJsonObject& params);
    // Sets the keg's fields from the arguments (the dates as given), and
    // marks them with the nomenclature and the author.
    void setFields(Keg& keg, const KegFields& fields, int nomenclatureId) const;
    // The end of day of a date sent by an edit, unless the keg already holds
    // exactly that value (sent back unchanged): then it stays as it is.
    static qint64 editedDate(qint64 sent, qint64 stored);
};
