#pragma once

#include "devices/printing/printers/iprinterdevice.h"
#include "devices/shared/vlrecursivesettingsmodel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

namespace Kkt {
class BaseFactory;
}

namespace Printing {


// The model behind the printer form of the settings screen: the printer's
// name and type, the settings of the chosen type (ESC/POS, system printer,
// register, ZPL) and the kinds of documents it prints. It prepares the form
// for a new or an existing printer, checks the entries and makes the settings
// object that the printer list stores. The print service's form adds the
// kitchen-department switches (fillDepartments). GUI thread only.
class BasePrintSettings : public KktPrintingShared::VLRecursiveSettingsModel
{
    Q_OBJECT
public:
    BasePrintSettings(Kkt::BaseFactory* registers, QObject* parent = nullptr);

    virtual void fillDepartments() = 0;
    virtual void fillDepartments(const Printing::IPrinterDevice* device) = 0;

    // A new printer: defaults, no errors, the department and register choices.
    void reset();
    Q_INVOKABLE void load(const Printing::IPrinterDevice* device);
    Q_INVOKABLE bool validate(QList<Printing::IPrinterDevice*> list);
    Q_INVOKABLE bool validate();
    Q_INVOKABLE QJsonObject toJson();
    // The registers of the register list as the choices of "kkt_uuid".
    void fillKktOptions();

protected:
    // The "for_department" item, whose option "true" carries the switches.
    KktPrintingShared::AMenuItem* departmentItem();

private:
    // What a printer starts with, made when it is applied: a new printer is
    // named in the language in use then, which may not be the one the tree
    // was built in. A choice is given by what it stores, and named by the
    // tree's own option.
    QHash<QString, QVariant> defaults() const;
    void applyDefaults();

    Kkt::BaseFactory* m_registers;
    QRegularExpression m_departmentKeyPattern;
};

} // namespace Printing
