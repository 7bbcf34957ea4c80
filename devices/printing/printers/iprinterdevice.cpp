/*
 * Holds what configured printers have in common: their stored fields, the routing of documents and
 * their delayed deletion. The constructor turns the settings' flags into a bit mask and a set of
 * departments, which accepts() later tests against a document. After retire(), a printer lives on
 * until it is idle, which subclasses signal through deleteIfRetiredAndIdle().
 */
#include "devices/printing/printers/iprinterdevice.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Printing {

namespace {

bool flag(const QJsonObject& settings, const char* key)
{
    return settings.value(QLatin1String(key)).toBool(false);
}

QVariant column(const QSqlQuery& query, const char* name)
{
    // A column absent from the query gives an invalid QVariant, which fromQuery() converts to an
    // empty string or 0.
    const int at = query.record().indexOf(QLatin1String(name));
    return at < 0 ? QVariant() : query.value(at);
}

} // namespace

IPrinterDevice::IPrinterDevice(const QJsonObject& settings, QObject* parent)
    : QObject(parent),
      type(settings.value(QStringLiteral("type")).toString()),
      name(settings.value(QStringLiteral("name")).toString()),
      data(settings)
{
    // Lets the document pointer travel as a signal argument through queued connections.
    qRegisterMetaType<QSharedPointer<Printing::AbstractPrintableDocument>>();
    // Flags add bits to the initial 1: precheck and X report together give 1 + 2 + 8 = 11.
    if (flag(settings, "for_predcheck"))
        acceptedKinds |= 2;
    if (flag(settings, "for_department")) {
        acceptedKinds |= 4;
        for (const QJsonValue& id : data.value(QStringLiteral("dapartment_ids")).toArray())
            departmentIds.insert(id.toInt());
    }
    if (flag(settings, "for_x_report"))
        acceptedKinds |= 8;
    if (flag(settings, "for_acquring"))
        acceptedKinds |= 16;
    if (flag(settings, "for_fake_fiscal"))
        acceptedKinds |= 128;
    if (flag(settings, "for_egais"))
        acceptedKinds |= 129;
}

bool IPrinterDevice::isShared() const
{
    return false;
}

QJsonArray IPrinterDevice::info() const
{
    return {};
}

void IPrinterDevice::fromQuery(const QSqlQuery& row)
{
    uuid = column(row, "uuid").toString();
    type = column(row, "type").toString();
    name = column(row, "name").toString();
    terminal_user_id = column(row, "terminal_user_id").toInt();
    data = QJsonDocument::fromJson(column(row, "data").toByteArray()).object();
    created_at = column(row, "created_at").toLongLong();
    updated_at = column(row, "updated_at").toLongLong();
    deleted_at = column(row, "deleted_at").toLongLong();
}

bool IPrinterDevice::accepts(const AbstractPrintableDocument& doc) const
{
    // One bit outside the mask is enough to refuse: with mask 11, kind 4 leaves 4 and is rejected,
    // and kind 129 needs both 128 and 1.
    if (quint32(doc.kind) & ~acceptedKinds)
        return false;
    if (doc.kind != 4)
        return true;
    return !departmentIds.isEmpty() && departmentIds.contains(doc.departmentId);
}

void IPrinterDevice::retire()
{
    m_retired = true;
    deleteIfRetiredAndIdle();
}

void IPrinterDevice::deleteIfRetiredAndIdle()
{
    // Deletion is deferred to the event loop because the call may come from one of this object's
    // own methods.
    if (m_retired && isIdle())
        deleteLater();
}

} // namespace Printing
