#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The cloud API's resources that the terminal sends requests to by name (the
// `name` of an `http_sync` row, the key of a resource request), with their
// paths under the API's "/v1" prefix. A name that is not listed here never
// becomes part of a URL path.
class CloudResources
{
public:
    // name -> path, for example "warehouse_invoice" -> "/warehouse/invoices".
    static const QMap<QString, QString>& paths();
    // The path of a listed resource; empty for any other name.
    static QString path(const QString& name);
    // The warehouse documents: "warehouse_inventory", "warehouse_invoice",
    // "warehouse_writeoff".
    static const QStringList& warehouseDocuments();
    static bool isWarehouseDocument(const QString& name);
};
