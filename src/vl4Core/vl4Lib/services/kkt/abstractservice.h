#pragma once

#include "appcore/iservice.h"
#include "services/kkt/cashoperation.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

namespace Kkt {

// The fiscal register service as flows and other services see it.
class AbstractService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    // Performs a cash movement on the register that serves the legal entity
    // (an empty uuid leaves the choice to the service). The future gives the
    // register's answer, or fails: with an AppException (no register serves
    // the entity: "ККТ не выбран"; the register refused: its own text) or an
    // exception of the device library. This shell has no register and fails
    // with "ККТ не выбран".
    virtual QFuture<QJsonObject> execCash(const QString& legalEntityUuid, const CashOperation& operation);
};

} // namespace Kkt
