/*
 * Builds a warehouse report from the flow's own arguments and sends it to the printer service.
 * Preparing and printing are chained as futures, and PrintFlowResult::finish turns the outcome
 * into the result list.
 */
#include "flows/print/printwarehousereportflow.h"

#include "devices/shared/continuation.h"
#include "flows/print/printflowresult.h"
#include "services/printing/printservice.h"
#include "services/printing/warehousereportdocument.h"

VL_REGISTER_FLOW(PrintWarehouseReportFlow, "print_warehouse_report_flow")

PrintWarehouseReportFlow::PrintWarehouseReportFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("print_warehouse_report_flow"))
{
}

QFuture<QList<QJSValue>> PrintWarehouseReportFlow::run()
{
    const auto doc = QSharedPointer<Printing::WarehouseReportDocument>::create(env, params);
    // Printing starts after init() has succeeded; the captured pointer keeps the document alive
    // once run() has returned.
    QFuture<void> chain = vl::unwrap(vl::then(doc->init(), [this, doc] { return printService->print(doc); }));
    return PrintFlowResult::finish(chain, "[FLOW][PRINTWAREHOUSEREPORT] status=error msg=", 3, ::vl::fileName(__FILE__));
}
