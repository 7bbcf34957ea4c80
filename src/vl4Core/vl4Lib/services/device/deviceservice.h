#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QJSValue>
#include <QString>

// Device maintenance. Does nothing in this edition.
class DeviceService : public IService
{
    Q_OBJECT
public:
    explicit DeviceService(QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
    // Ignores the callback.
    void launchTest(QJSValue cb);
    // Runs nothing; returns a finished future.
    QFuture<void> executeSqlQuery(QString query);
};
