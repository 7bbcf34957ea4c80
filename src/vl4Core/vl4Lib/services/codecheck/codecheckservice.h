#pragma once

#include "appcore/flowresult.h"
#include "services/codecheck/icodecheckservice.h"

#include <QJsonObject>

// Online checks of marking codes. Does nothing in this edition; its signal is
// never emitted.
class CodeCheckService : public ICodeCheckService
{
    Q_OBJECT
public:
    explicit CodeCheckService(QObject* parent = nullptr);

signals:
    // Asks the core to add a receipt item (flow "create_receipt_item") and to
    // answer through the promise.
    void addReceitItem(QSharedPointer<QPromise<FlowResult>> promise, QJsonObject data);

public slots:
    void run() override;
    void stop() override;
};
