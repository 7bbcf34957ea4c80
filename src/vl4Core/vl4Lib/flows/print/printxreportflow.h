#pragma once

#include "flows/iflow.h"

// "print_x_report": prints the non-fiscal X report of the shift
// "shift_uuid" (the open general shift when the argument is missing, empty
// or not a text). Result: [] printed, else [message, description].
class PrintXReportFlow : public IFlow
{
public:
    PrintXReportFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
