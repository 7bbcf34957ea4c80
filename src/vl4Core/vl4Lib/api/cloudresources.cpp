#include "api/cloudresources.h"

const QMap<QString, QString>& CloudResources::paths()
{
    static const QMap<QString, QString> map{
        {QStringLiteral("orders"), QStringLiteral("/orders")},
        {QStringLiteral("warehouse_inventory"), QStringLiteral("/warehouse/inventories")},
        {QStringLiteral("warehouse_invoice"), QStringLiteral("/warehouse/invoices")},
        {QStringLiteral("warehouse_writeoff"), QStringLiteral("/warehouse/writeoffs")},
    };
    return map;
}

QString CloudResources::path(const QString& name)
{
    return paths().value(name);
}

const QStringList& CloudResources::warehouseDocuments()
{
    // The resources of the table whose name starts with "warehouse_".
    static const QStringList names = [] {
        QStringList result;
        for (const QString& name : paths().keys()) {
            if (name.startsWith(QLatin1String("warehouse_")))
                result << name;
        }
        return result;
    }();
    return names;
}

bool CloudResources::isWarehouseDocument(const QString& name)
{
    return warehouseDocuments().contains(name);
}
