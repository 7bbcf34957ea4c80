#pragma once

#include "appcore/iservice.h"
#include "devices/kkt/idevice.h"
#include "entities/kkttask.h"
#include "services/kkt/cashoperation.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace Kkt {

class BaseFactory;
class ITask;

// The fiscal register service as flows and other services see it.
class AbstractService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    virtual BaseFactory* factory() = 0;
    virtual int deviceCount() const = 0;
    // The register of the legal entity with the uuid, or null (also for a
    // legal entity that is not known).
    virtual IDevice* deviceByLegalEntity(const QString& legalEntityUuid) const = 0;
    // Queues a status poll on every register.
    virtual void updateStatuses() = 0;

    // Performs a cash movement on the register that serves the legal entity
    // (an empty uuid leaves the choice to the service). The future gives the
    // register's answer, or fails: with an AppException (no register serves
    // the entity: "ККТ не выбран"; the register refused: its own text) or an
    // exception of the device library. Without a register of its own a
    // service fails with "ККТ не выбран".
    virtual QFuture<QJsonObject> execCash(const QString& legalEntityUuid, const CashOperation& operation);

public slots:
    // The register of the legal entity executes the task; the answer object,
    // or a failure with the register's error text.
    virtual QFuture<QJsonObject> exec(QString legalEntityUuid, QSharedPointer<Kkt::ITask> task) = 0;
    // Every register executes the task in turn; one answer per register.
    virtual QFuture<QList<Kkt::IDevice::PromiseAnswer>> execByAllKkts(QSharedPointer<Kkt::ITask> task) = 0;
    // Sends a journaled task that did not complete to its register again.
    virtual QFuture<void> repeatTask(QString kktName, QString uuid, KktTask task) = 0;
};

} // namespace Kkt
