#pragma once

#include "devices/printing/baseprintsettings.h"

class DepartmentModel;

namespace Printing {

// The printer form of the settings screen (the print service's property
// "settings") with the kitchen-department routing: below "for_department"
// one switch per department of the venue ("for_department_id_<id>"), all off
// for a new printer, on as stored ("dapartment_ids") for an existing one.
// GUI thread only.
class PrintSettings : public BasePrintSettings
{
    Q_OBJECT
public:
    PrintSettings(DepartmentModel* departments, Kkt::BaseFactory* registers, QObject* parent = nullptr);

    void fillDepartments() override;
    void fillDepartments(const Printing::IPrinterDevice* device) override;

private:
    void fill(const QJsonArray& ticked);

    DepartmentModel* m_departments;
};

} // namespace Printing
