#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

#include <QAbstractListModel>

namespace Printing {

class IPrinterDevice;

// The printer list as the user interface and the print service see it.
class IPrintFactory : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    virtual IPrinterDevice* deviceByUuid(const QString& uuid) const = 0;
    virtual int indexOfUuid(const QString& uuid) const = 0;
    virtual IPrinterDevice* deviceAt(int row) const = 0;
    Q_INVOKABLE virtual bool canPrintDoc(QSharedPointer<Printing::AbstractPrintableDocument> doc) const = 0;
    Q_INVOKABLE virtual bool canOpenCashdraw() const = 0;
};

// True only for the settings screen's drawer action, exactly "cashdrawer".
bool isCashdrawerAction(const QString& action);

} // namespace Printing
