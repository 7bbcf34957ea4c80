#include "services/scale/scaleservice.h"

ScaleService::ScaleService(QObject* parent) : IScaleService(parent) {}

void ScaleService::run() {}

void ScaleService::stop() {}

void ScaleService::edit(QString, QJSValue) {}

void ScaleService::add() {}

void ScaleService::save(bool, QJSValue) {}

void ScaleService::remove(QString, QJSValue) {}
