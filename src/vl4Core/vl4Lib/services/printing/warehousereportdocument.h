#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

#include <QJsonObject>

class AppEnv;

namespace Printing {

// A warehouse report (document kind 8) whose whole content comes with the
// call: {"title": text, "items": [{"name", "categoryName", "quantity",
// "measurement"}]}; a missing or wrongly typed key reads as empty or 0.
class WarehouseReportDocument : public AbstractPrintableDocument
{
public:
    WarehouseReportDocument(AppEnv* env, const QJsonObject& data);
    // Builds at once; never fails.
    QFuture<void> init() override;

private:
    QJsonObject m_data;
};

} // namespace Printing
