#pragma once

#include "services/acquiring/iacquiringservice.h"

#include <QJSValue>
#include <QString>

// Card-payment terminals. Does nothing in this edition: its slots ignore their
// arguments and none of its signals is emitted.
class AcquiringService : public IAcquiringService
{
    Q_OBJECT
public:
    explicit AcquiringService(QObject* parent = nullptr);

signals:
    void pushMessage(QString action, int amount, QString body);
    void closeDialog();
    void pushCodeInput();
    // A card-payment slip to print.
    void print(QString slip);

public slots:
    void run() override;
    void stop() override;
    void runActions(QString uuid, QString type, QJSValue cb);
    void callBack(QString code);
    void edit(QString uuid, QJSValue cb);
    void add();
    void save(QJSValue cb);
    void remove(QString uuid, QJSValue cb);
};
