/*
 * Fills the department switches of the printer form. Both fillDepartments() overloads end in
 * fill(), which rebuilds the options from the department model and ticks those named in the given
 * id list. A null device or a device without a stored list gives an empty array, so every switch
 * is off.
 */
#include "services/printing/printsettings.h"

#include "models/departmentmodel.h"

#include <QJsonArray>

namespace Printing {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;

PrintSettings::PrintSettings(DepartmentModel* departments, Kkt::BaseFactory* registers, QObject* parent)
    : BasePrintSettings(registers, parent), m_departments(departments)
{
}

void PrintSettings::fillDepartments()
{
    fill(QJsonArray());
}

void PrintSettings::fillDepartments(const IPrinterDevice* device)
{
    fill(device ? device->data.value(QStringLiteral("dapartment_ids")).toArray() : QJsonArray());
}

void PrintSettings::fill(const QJsonArray& ticked)
{
    AMenuItem* item = departmentItem();
    if (!item)
        return;
    // Old options are dropped first, or a second fill would list the departments twice.
    item->clearOptions();
    AMenu& switches = item->addOption(QStringLiteral("true"), true);
    const int count = m_departments ? m_departments->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        const Department department = m_departments->getByRow(row);
        // Only an integer id in the stored list ticks a department.
        bool on = false;
        for (const QJsonValue& id : ticked) {
            // With a stored list of [1, "2", 3], departments 1 and 3 are ticked and 2 is not,
            // because its id is a string.
            if (id.isDouble() && id.toDouble() == double(department.id)) {
                on = true;
                break;
            }
        }
        switches.addItem(department.name, on, QStringLiteral("for_department_id_%1").arg(department.id), on,
                         KktPrintingShared::Basic, false, QString(), AMenuItem::NoWidget);
    }
}

} // namespace Printing
