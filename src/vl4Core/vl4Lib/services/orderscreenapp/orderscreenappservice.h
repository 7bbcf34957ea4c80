/*
 * Puts the order-screen operations behind the common service interface, with run() and stop()
 * overriding IService and the remaining slots reachable through Qt's meta-object system.
 */
#pragma once

#include "appcore/iservice.h"
#include "services/orderscreenapp/orderscreenappdevice.h"

#include <QJSValue>
#include <QJsonObject>
#include <QString>

// Customer-facing order screens. Does nothing in this edition: its slots
// ignore their arguments.
class OrderScreenAppService : public IService
{
    Q_OBJECT
public:
    explicit OrderScreenAppService(QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
    void add();
    // The callback is dropped without being called, here and in remove().
    void save(QJSValue cb);
    void remove(QString uuid, QJSValue cb);

private slots:
    void onIsConnectedChanged(OrderScreenAppDevice* device);
    void onFailedConnection(OrderScreenAppDevice* device);
    void onSendItemsToClientApps(QJsonObject content);
    void sendLogoToClientApps();
};
