/*
 * Gives every slot an empty body, so starting, stopping or editing has no effect and a callback
 * passed in is never called.
 */
#include "services/acquiring/acquiringservice.h"

AcquiringService::AcquiringService(QObject* parent) : IAcquiringService(parent) {}

void AcquiringService::run() {}

void AcquiringService::stop() {}

void AcquiringService::runActions(QString, QString, QJSValue) {}

void AcquiringService::callBack(QString) {}

void AcquiringService::edit(QString, QJSValue) {}

void AcquiringService::add() {}

void AcquiringService::save(QJSValue) {}

void AcquiringService::remove(QString, QJSValue) {}
