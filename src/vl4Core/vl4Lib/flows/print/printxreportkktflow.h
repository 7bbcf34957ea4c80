#pragma once

#include "flows/iflow.h"

// "print_xreport_kkt_flow": an X report on the register of every legal
// entity the terminal knows, all started together, signed by the signed-in
// user. Result: [] when every report printed; ["Не удалось распечатать
// отчет", "Ккт не найдены"] without registers; ["Не удалось напечатать
// X-отчет", one line per register that failed (of either exception family),
// each followed by a line feed] otherwise.
class PrintXReportKktFlow : public IFlow
{
public:
    PrintXReportKktFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
