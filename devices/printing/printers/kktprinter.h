#pragma once

#include "devices/printing/printers/iprinterdevice.h"

#include <QPointer>

namespace Kkt {
class BaseFactory;
class IDevice;
} // namespace Kkt

namespace Printing {

// A fiscal register used as a printer (printer type "kkt"): every document
// becomes a print task on the register named by "kkt_uuid", as a picture
// ("type_print" "image", and always for kind 129) or as text ("text"); the
// register's answer to the task says whether it printed. The register's
// drawer opens through an open-drawer task.
class KktPrinter : public IPrinterDevice
{
    Q_OBJECT
public:
    KktPrinter(const QJsonObject& settings, Kkt::BaseFactory* registers, QObject* parent = nullptr);

    bool canOpenCashdraw() const override;
    bool isShared() const override;
    void print(QSharedPointer<Printing::AbstractPrintableDocument> doc) override;
    bool openCashdrawer() override;
    bool isIdle() const override { return m_inFlight == 0; }

    QString kktUuid() const { return m_kktUuid; }

private:
    Kkt::IDevice* lookUpRegister();

    Kkt::BaseFactory* m_registers;
    QPointer<Kkt::IDevice> m_device;
    QString m_kktUuid;
    QString m_typePrint;
    int m_inFlight = 0;
};

} // namespace Printing
