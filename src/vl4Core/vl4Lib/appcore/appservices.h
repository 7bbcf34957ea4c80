#pragma once

#include <QList>

class IService;
class DBService;
class ENVService;
class BackSyncDBService;
class CashdrawService;
class FiscalKktService;
class CodeCheckService;
class RotationDBService;
class LogService;
class VLApiService;
class MathCoreService;
class ScanService;
class ScaleService;
class AcquiringService;
class BusinessAccessService;
class UserAccessService;
class CrashDumpService;
class LogicService;
class DocsInBoxEgaisService;
class DocsInBoxMarkingService;
class OrderScreenAppService;
class UpdateTerminalService;
class LocalSyncDBService;

namespace Kkt {
class Service;
}
namespace Printing {
class PrintService;
}

// The services every flow receives. Filled once by AppCore with the addresses
// of its own members and never changed; copying the bundle copies pointers
// only. The services live as long as AppCore.
struct AppServices
{
    DBService* dbService = nullptr;
    ENVService* envService = nullptr;
    BackSyncDBService* syncDBService = nullptr;
    Kkt::Service* kktService = nullptr;
    Printing::PrintService* printService = nullptr;
    CashdrawService* cashdrawService = nullptr;
    FiscalKktService* fiscalKktService = nullptr;
    CodeCheckService* codeCheckService = nullptr;
    RotationDBService* rotationDBService = nullptr;
    LogService* logService = nullptr;
    VLApiService* apiService = nullptr;
    MathCoreService* mathCoreService = nullptr;
    ScanService* scanService = nullptr;
    ScaleService* scaleService = nullptr;
    AcquiringService* acquiringService = nullptr;
    BusinessAccessService* businessAccessService = nullptr;
    UserAccessService* userAccessService = nullptr;
    CrashDumpService* crashDumpService = nullptr;
    LogicService* logicService = nullptr;
    DocsInBoxEgaisService* docsInBoxEgaisService = nullptr;
    DocsInBoxMarkingService* docsInBoxMarkingService = nullptr;
    OrderScreenAppService* orderScreenAppService = nullptr;
    UpdateTerminalService* updateTerminalService = nullptr;
    LocalSyncDBService* localSyncDBService = nullptr;

    static constexpr int Count = 24;

    // The bundle's services in field order (null fields included as null).
    QList<IService*> list() const;
};
