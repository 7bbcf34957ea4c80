/*
 * Picks the shift, prepares an X report document for it and chains its printing behind the
 * preparation. Both kinds of failure end in PrintFlowResult::finish.
 */
#include "flows/print/printxreportflow.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "flows/print/printflowresult.h"
#include "services/printing/printservice.h"
#include "services/printing/xreportdocument.h"

VL_REGISTER_FLOW(PrintXReportFlow, "print_x_report")

PrintXReportFlow::PrintXReportFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("print_xreport_flow"))
{
}

QFuture<QList<QJSValue>> PrintXReportFlow::run()
{
    QString shiftUuid = params.value(QStringLiteral("shift_uuid")).toString();
    // toString() gives an empty text for a missing or non-text argument, so one test covers all
    // these cases. Without an environment the uuid stays empty and goes to the document as it is.
    if (shiftUuid.isEmpty() && env)
        shiftUuid = env->generalShift.value().uuid;
    const auto doc = QSharedPointer<Printing::XReportDocument>::create(shiftUuid, env);
    QFuture<void> chain = vl::unwrap(vl::then(doc->init(), [this, doc] { return printService->print(doc); }));
    return PrintFlowResult::finish(chain, "[FLOW][PRINTXREPORT] status=error msg=", 3, ::vl::fileName(__FILE__));
}
