/*
 * Passes the parent on; starting and stopping do nothing here.
 */
#include "services/codecheck/codecheckservice.h"

CodeCheckService::CodeCheckService(QObject* parent) : ICodeCheckService(parent) {}

void CodeCheckService::run() {}

void CodeCheckService::stop() {}
