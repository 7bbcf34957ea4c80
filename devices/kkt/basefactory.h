#pragma once

#include "devices/kkt/ifactory.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QPointer>

namespace Kkt {

class IDevice;

// The list of the terminal's fiscal registers: one device object per
// register, built by type from a settings object, inserted, replaced and
// removed by uuid, started with its service tasks; the devices' signals
// become model changes and the list's own signals. Storing the "kkt" rows and
// the answer of data() belong to the derived model of the fiscal register
// service, which implements the six storage operations.
//
// Contract of the storage operations: each stores first and changes the list
// only after the store write has finished, on the list's thread, through the
// protected helpers below (appendDevice, replaceDevice, takeDevice,
// resetDevices). The helpers never destroy a device at once: a device that
// leaves the list is retired (it ends the tasks it holds, so every caller
// gets an answer, and then deletes itself).
class BaseFactory : public IFactory
{
    Q_OBJECT
public:
    explicit BaseFactory(QObject* parent = nullptr);
    // Destroys the devices of the list and the retired ones still ending their tasks.
    ~BaseFactory() override;

    virtual IDevice* deviceAt(int row) const;
    virtual IDevice* deviceByUuid(const QString& uuid) const;
    // The listed device with the uuid, else one that has left the list and
    // still ends its last tasks (the journal names their register); null
    // when neither.
    IDevice* knownDevice(const QString& uuid) const;
    virtual int indexOf(IDevice* device) const;
    virtual IDevice* deviceByLegalEntityId(int legalEntityId) const;
    virtual int count() const;
    virtual QFuture<void> update() = 0;
    virtual void updateStatus() = 0;
    virtual QFuture<void> upsertInsert(IDevice* device) = 0;
    virtual QFuture<void> upsertyUpdate(IDevice* device, int row) = 0;
    virtual QFuture<void> removeKkt(IDevice* device, int row) = 0;
    virtual QFuture<void> insertKktIntoSync(IDevice* device) = 0;

    // The terminal user that every device that is not shared belongs to.
    void setUserId(int userId) { m_userId = userId; }
    int userId() const { return m_userId; }
    // The terminal's own mock mode (a local setting, never synchronised data):
    // only while it is on does a register of type "orbek" whose data says
    // "is_mock" become the mock register.
    void setMockMode(bool on) { m_mockMode = on; }
    bool mockMode() const { return m_mockMode; }

    QList<IDevice*> devices() const { return m_devices; }
    // A new device for the settings object ("type", "name", "legal_entity_id",
    // "fiscal_user_id" and the family's keys), or null for an unknown type.
    IDevice* createDevice(QJsonObject settings) const;
    // Whether the device would be built the same from the settings object
    // (same type, driver settings and kind of device), so that a reload of
    // the list keeps it instead of building a second object for the register.
    bool buildsSame(const IDevice* device, const QJsonObject& settings) const;
    // Inserts a register (empty or no "uuid") or replaces the one with the
    // uuid. Fails with TextException "Неизвестный тип устройства" or
    // "Устройство не найдено", changing nothing.
    QFuture<void> upsert(const QJsonObject& settings);
    // Deletes a register; fails with "Устройство не найдено", or with
    // "Устройство занято, попробуйте позже" while it has pending tasks.
    QFuture<void> remove(const QString& uuid);
    void connectDevice(IDevice* device);
    // Starts the information update of every device.
    void connectAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onKktChanged(bool needSave);
    void onSerialNumberChanged(QString oldValue, QString newValue);
    void onkktConnectedChanged();
    // A register fell silent or answered again: its card follows.
    void onSilentChanged();
    void onDateTimeIsError(QDateTime datetime);

signals:
    void serialNumberChanged(QString kktName, QString oldValue, QString newValue);
    void dateTimeIsError(Kkt::IDevice* deivce, QDateTime datetime, bool needCloseShift);
    void error(QString title, QString message);
    void kktConnected(Kkt::IDevice* kkt);
    void kktDisconnected(Kkt::IDevice* kkt);

protected:
    // The value of a role that the device itself holds (every role but
    // "legalEntityName" and "userName", which need the derived model's
    // lookups); invalid for those two and for unknown roles.
    QVariant deviceRoleValue(const IDevice* device, int role) const;
    QModelIndex indexOfRow(int row) const { return index(row, 0); }

    // List changes for the storage operations (GUI thread, after the store).
    void appendDevice(IDevice* device);
    // Puts the device at the row and retires the one it replaces.
    void replaceDevice(int row, IDevice* device);
    // Takes the device out of the list and retires it.
    void takeDevice(IDevice* device);
    // Replaces the whole list (a model reset) and retires the old devices.
    void resetDevices(const QList<IDevice*>& devices);

private:
    void startServiceRun(IDevice* device);
    void retireDevice(IDevice* device);
    // Drops a device that never reached the list after its store failed.
    template <typename T>
    QFuture<T> dropIfNotListed(QFuture<T> stored, IDevice* device);

    int m_userId = -1;
    bool m_mockMode = false;
    QList<IDevice*> m_devices;
    // Devices that left the list and have not yet ended their tasks.
    QList<QPointer<IDevice>> m_retiring;
};

} // namespace Kkt
