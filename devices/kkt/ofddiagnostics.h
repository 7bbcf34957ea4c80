#pragma once

#include <QJsonObject>

namespace Kkt {

// The state of a register's exchange with the fiscal data operator, as the
// JSON-task libraries answer "ofdExchangeStatus", flattened into one object
// for the fiscal register service: from "errors" the document number, the
// storage's, network's and operator's code and description, the storage
// command code and the last successful connection; from "status" the last
// key update and the unsent documents; from "warnings" "dataForSendIsEmpty".
// A key of a present section is written even when the answer lacks it (as
// null); an absent section adds none of its keys.
QJsonObject ofdDiagnosticsOf(const QJsonObject& answer);

} // namespace Kkt
