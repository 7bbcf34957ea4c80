#pragma once

#include "appcore/iservice.h"
#include "entities/receipt.h"

#include <QFuture>
#include <QJsonObject>

// Fiscal documents (sales, returns, their corrections) on the registers.
class IFiscalKktService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

public slots:
    // Registers the sale of the receipt on the register of its legal entity
    // and stores the register's fiscal data ("receipt_fiscal").
    virtual QFuture<void> standardSell(const Receipt& receipt, const QJsonObject& args) = 0;
    // The same for the return of the sale `baseReceipt`.
    virtual QFuture<void> standardSellReturn(const Receipt& receipt, const Receipt& baseReceipt,
                                             const QJsonObject& args) = 0;
};
