/*
 * Start and stop have empty bodies, so neither changes any state.
 */
#include "services/docsinbox/docsinboxegaisservice.h"

DocsInBoxEgaisService::DocsInBoxEgaisService(QObject* parent) : IDocsInBoxEgaisService(parent) {}

void DocsInBoxEgaisService::run() {}

void DocsInBoxEgaisService::stop() {}
