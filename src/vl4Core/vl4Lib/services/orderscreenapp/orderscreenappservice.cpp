/*
 * Gives the order-screen service empty bodies: starting, stopping and the other slots change no
 * state, so they may be called in any order and any number of times.
 */
#include "services/orderscreenapp/orderscreenappservice.h"

OrderScreenAppService::OrderScreenAppService(QObject* parent) : IService(parent) {}

void OrderScreenAppService::run() {}

void OrderScreenAppService::stop() {}

void OrderScreenAppService::add() {}

void OrderScreenAppService::save(QJSValue) {}

void OrderScreenAppService::remove(QString, QJSValue) {}

void OrderScreenAppService::onIsConnectedChanged(OrderScreenAppDevice*) {}

void OrderScreenAppService::onFailedConnection(OrderScreenAppDevice*) {}

void OrderScreenAppService::onSendItemsToClientApps(QJsonObject) {}

void OrderScreenAppService::sendLogoToClientApps() {}
