/*
 * Turns the bundle of typed service pointers into one uniform list, so that callers can treat the
 * services alike through IService. The service headers are included because converting a pointer
 * to its base class needs the complete type, which the forward declarations in the header do not
 * give.
 */
#include "appcore/appservices.h"

#include "api/vlapiservice.h"
#include "repos/logicservice.h"
#include "services/acquiring/acquiringservice.h"
#include "services/businessaccessservice.h"
#include "services/cashdraw/cashdrawservice.h"
#include "services/codecheck/codecheckservice.h"
#include "services/crashdump/crashdumpservice.h"
#include "services/db/dbservice.h"
#include "services/docsinbox/docsinboxegaisservice.h"
#include "services/docsinbox/docsinboxmarkingservice.h"
#include "services/env/envservice.h"
#include "services/kkt/fiscalkktservice.h"
#include "services/kkt/service.h"
#include "services/logs/logservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/orderscreenapp/orderscreenappservice.h"
#include "services/printing/printservice.h"
#include "services/rotationdb/rotationdbservice.h"
#include "services/scale/scaleservice.h"
#include "services/scan/scanservice.h"
#include "services/syncdb/backsyncdbservice.h"
#include "services/syncdb/localsyncdbservice.h"
#include "services/updateterminal/updateterminalservice.h"
#include "services/useraccess/useraccessservice.h"

// A new service needs its field, its header above, an entry here at the same position and a higher
// Count; the compiler does not check that these agree.
QList<IService*> AppServices::list() const
{
    // Built anew on each call, so changing the returned list leaves the bundle untouched.
    return {
        dbService,
        envService,
        syncDBService,
        kktService,
        printService,
        cashdrawService,
        fiscalKktService,
        codeCheckService,
        rotationDBService,
        logService,
        apiService,
        mathCoreService,
        scanService,
        scaleService,
        acquiringService,
        businessAccessService,
        userAccessService,
        crashDumpService,
        logicService,
        docsInBoxEgaisService,
        docsInBoxMarkingService,
        orderScreenAppService,
        updateTerminalService,
        localSyncDBService,
    };
}
