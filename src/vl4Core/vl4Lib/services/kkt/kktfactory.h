#pragma once

#include "devices/kkt/basefactory.h"
#include "devices/kkt/devicerow.h"
#include "repos/devicerowreader.h"

#include <QFuture>
#include <QMetaType>

class LegalEntityModel;
class UserModel;
class SyncModel;

namespace Kkt {

class SyncKktDevice;

// The terminal's fiscal registers (table "kkt") as the register list of the
// settings screen: one driver object per row, built by the row's type key
// (the mock register for "orbek" with "is_mock" while the terminal's mock mode
// is on). Every saved change of a register is written with its outbox row in
// one transaction before the list changes; a failed write (row or outbox)
// leaves the list as it was and reaches the caller.
//
// GUI thread: every call and every list change; the SQL runs on the pool.
class KktFactory : public BaseFactory
{
    Q_OBJECT
    // How many receipts wait for a person's check on all the registers.
    Q_PROPERTY(int checkCount READ checkCount NOTIFY checkCountChanged)
public:
    KktFactory(LegalEntityModel* legalEntities, UserModel* users, SyncModel* outbox, QObject* parent = nullptr);

    // The role of the receipts a person must check on the register (one
    // text, "" when none), after the register list's own roles.
    static constexpr int CheckReceiptsRole = 298;
    // The role of how many of them there are (0 when none).
    static constexpr int CheckCountRole = 299;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The receipts (their texts) to check on the register with the uuid.
    void setChecks(const QString& deviceUuid, const QStringList& receipts);
    int checkCount() const;

    // Purges the rows marked deleted, loads the rows of this terminal's user
    // and of none, rebuilds the list in one model reset and starts every
    // register's information update; a load that ends after a later one is
    // dropped.
    QFuture<void> update() override;
    // Queues the status poll of every register.
    void updateStatus() override;
    QFuture<void> upsertInsert(IDevice* device) override;
    QFuture<void> upsertyUpdate(IDevice* device, int row) override;
    QFuture<void> removeKkt(IDevice* device, int row) override;
    // Saves what the register told of itself onto its stored row (row and
    // outbox row; the stored settings stay, a removed register writes
    // nothing); a failure is logged ("[KKT] op=insertKktIntoSync status=error msg=...") and also
    // left in the future.
    QFuture<void> insertKktIntoSync(IDevice* device) override;

signals:
    void checkCountChanged();

private:
    // The list built anew from the rows (a model reset), the information
    // update of every register started.
    void rebuild(const QList<DeviceRow>& rows);
    // Writes the snapshot with its outbox row, then runs `listStep` on this
    // thread (only when both were written) and announces the outbox row.
    QFuture<void> store(const SyncKktDevice& record, bool insert, std::function<void()> listStep);

    LegalEntityModel* m_legalEntities;
    UserModel* m_users;
    SyncModel* m_outbox;
    DeviceRowReader m_reader;
    QHash<QString, QStringList> m_checks;
};

} // namespace Kkt

Q_DECLARE_METATYPE(Kkt::KktFactory*)
