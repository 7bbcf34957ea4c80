/*
 * Start and stop have empty bodies, so neither changes any state.
 */
#include "services/docsinbox/docsinboxmarkingservice.h"

DocsInBoxMarkingService::DocsInBoxMarkingService(QObject* parent) : IService(parent) {}

void DocsInBoxMarkingService::run() {}

void DocsInBoxMarkingService::stop() {}
