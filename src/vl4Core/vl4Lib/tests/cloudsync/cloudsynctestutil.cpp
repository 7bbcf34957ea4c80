/*
 * Brings a test store to the current schema by running DBService directly on it, with failure
 * notices swallowed meanwhile.
 */
#include "cloudsynctestutil.h"

#include "services/db/dbservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

namespace cloudsynctest {

void installSchema(const TempStore& store)
{
    DBService::setFailureNotice([](const QString&, const QString&) {});
    DBService service(store.path(), {});
    service.run();
    DBService::setFailureNotice({});
}

} // namespace cloudsynctest
