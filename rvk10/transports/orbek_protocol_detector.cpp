#include "transports/orbek_protocol_detector.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fiscal_printer.h"
#include "transports/bluetooth_port.h"
#include "transports/orbek_usb_port.h"
#include "transports/protocol_models.h"
#include "transports/serial_port.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/need_recreate_driver.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const wchar_t *const UNSUPPORTED_LINK = L"Способ связи с ККТ не поддерживается";
constexpr std::uint8_t PROTOCOL_50_START = 0x24;
constexpr std::uint8_t PROTOCOL_2X_START = 0xFE;

}

FiscalPrinterDetector *OrbekProtocolDetector::create(void *handle, const Settings &settings)
{
    return new OrbekProtocolDetector(handle, settings);
}

const std::vector<std::uint8_t> &OrbekProtocolDetector::probeCommand()
{
    // Never destroyed: an open may still probe on its thread while the process ends.
    static const auto *const probe = new std::vector<std::uint8_t>{
        0x24, 0x40, 0x0D, 0x00, 0x20, 0x01, 0xF7, 0x40, 0x74, 0x65, 0x73, 0x74, 0x65, 0xFE, 0x01, 0x00, 0x00, 0xC4, 0x02};
    return *probe;
}

OrbekProtocolDetector::OrbekProtocolDetector(void *handle, const Settings &settings)
    : FiscalPrinterDetector(handle, settings),
      m_printer(std::make_shared<Orbek50FiscalPrinter>(handle, settings, MarkingTable()))
{
}

OrbekProtocolDetector::~OrbekProtocolDetector()
{
    if (m_printer)
        m_printer->close();
    m_printer.reset();
    m_port.reset();
}

std::shared_ptr<FiscalPrinter> OrbekProtocolDetector::fiscalPrinter()
{
    return heldPrinter();
}

std::shared_ptr<Orbek50FiscalPrinter> OrbekProtocolDetector::heldPrinter()
{
    std::lock_guard<std::mutex> guard(m_printerMutex);
    return m_printer;
}

bool OrbekProtocolDetector::isOpened()
{
    const std::shared_ptr<Orbek50FiscalPrinter> printer = heldPrinter();
    return printer && printer->isOpened();
}

void OrbekProtocolDetector::disconnectAssistantCache()
{
    if (const std::shared_ptr<Orbek50FiscalPrinter> printer = heldPrinter())
        printer->assistantCache()->ecrDisconnect();
}

void OrbekProtocolDetector::close()
{
    m_closes.add();
    // The device is held while it closes: an open on another thread that puts a new one in
    // its place lets go of it, and the last holder deletes it.
    if (const std::shared_ptr<Orbek50FiscalPrinter> printer = heldPrinter())
        printer->close();
    // Closing the probe's port ends a probe that waits on it; the open replaces or hands
    // over the port under the same lock.
    std::lock_guard<std::mutex> guard(m_printerMutex);
    if (m_port)
        m_port->close();
}

Ports::AbstractPort *OrbekProtocolDetector::createPort() const
{
    const Settings &config = settings();
    switch (config.Port) {
    case LIBRVK_PORT_COM: {
        Ports::SerialPort *port = Ports::SerialPort::create();
        if (!port)
            break;
        port->setFileName(config.ComFile);
        port->setBaudRate(config.BaudRate);
        port->setBits(config.Bits);
        port->setParity(config.Parity);
        port->setStopBits(config.StopBits);
        Logger::instance()->info(FiscalPrinter::TAG, L"Интерфейс COM: %ls, %d бод", config.ComFile.c_str(), config.BaudRate);
        return port;
    }
    case LIBRVK_PORT_USB: {
        Ports::OrbekUsbPort *port = Ports::OrbekUsbPort::create();
        port->setDevicePath(config.UsbDevicePath);
        port->setLibraryPath(config.LibraryPath);
        Logger::instance()->info(FiscalPrinter::TAG, L"Интерфейс USB: %ls (library %ls)", config.UsbDevicePath.c_str(),
                                 config.LibraryPath.c_str());
        return port;
    }
    case LIBRVK_PORT_TCPIP: {
        Ports::TcpPort *port = Ports::TcpPort::create(true, Ports::TcpPort::TAG);
        port->setHost(config.IPAddress);
        port->setPort(config.IPPort);
        Logger::instance()->info(FiscalPrinter::TAG, L"Интерфейс TCP/IP: %ls:%d", config.IPAddress.c_str(), config.IPPort);
        return port;
    }
    case LIBRVK_PORT_BLUETOOTH: {
        Ports::BluetoothPort *port = Ports::BluetoothPort::create();
        if (!port)
            break;
        port->setMAC(config.MACAddress);
        port->setAutoDisable(config.AutoDisableBluetooth);
        port->setAutoEnable(config.AutoEnableBluetooth);
        Logger::instance()->info(FiscalPrinter::TAG, L"Интерфейс Bluetooth: %ls", config.MACAddress.c_str());
        return port;
    }
    default:
        break;
    }
    throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, UNSUPPORTED_LINK);
}

void OrbekProtocolDetector::probe()
{
    const int probeMs = Orbek50FiscalPrinter::linkTimings().probeMs;
    m_port->open();
    m_port->setWaitTimeouts(probeMs, 100, 0);
    std::uint8_t answer = 0;
    int result = 0;
    for (int attempt = 0;; ++attempt) {
        m_port->write(probeCommand().data(), probeCommand().size());
        result = m_port->read(&answer, 1);
        if (result >= 1)
            break;
        if (attempt == 2) {
            Logger::instance()->error(FiscalPrinter::TAG,
                                      L"Не получен ответ на пробную посылку, прочитано %d байт ... Завершаем обмен", result);
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
        }
        Logger::instance()->info(FiscalPrinter::TAG, L"Не получен ответ на пробную посылку, прочитано %d байт... Попытка %d",
                                 result, attempt);
    }
    m_port->purge(true);
    if (settings().Port == LIBRVK_PORT_COM) {
        Logger::instance()->info(FiscalPrinter::TAG, L"Переоткрытие COM-порта после пробной посылки и очистки буфера...");
        m_port->close();
        m_port->open();
    }
    if (answer == PROTOCOL_50_START) {
        m_protocol = Protocol50;
        Logger::instance()->info(FiscalPrinter::TAG, L"Обнаружен протокол ККТ 5.0");
        return;
    }
    if (answer == PROTOCOL_2X_START) {
        m_protocol = Protocol2x;
        Logger::instance()->info(FiscalPrinter::TAG, L"Обнаружен протокол ККТ 2.x");
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Протокол ККТ 2.x не поддерживается");
    }
    m_protocol = ProtocolUnknown;
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

void OrbekProtocolDetector::open()
{
    const std::uint64_t closes = m_closes.now();
    std::unique_ptr<Ports::AbstractPort> port(createPort());
    port->setAutoReconnect(settings().AutoReconnect);
    {
        // A close that comes after this finds the port; one that came before it is seen here.
        std::lock_guard<std::mutex> guard(m_printerMutex);
        m_port.swap(port);
        if (m_closes.closedSince(closes))
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    }
    // The port an earlier open left goes here; a close on another thread reaches m_port only
    // under the lock.
    port.reset();
    const int model = settings().Model;
    try {
        probe();
        MarkingTable table;
        if (m_printer)
            table = m_printer->markingTable();
        std::shared_ptr<Orbek50FiscalPrinter> replaced = std::make_shared<Orbek50FiscalPrinter>(handle(), settings(), table);
        Ports::AbstractPort *handedOver = nullptr;
        {
            // The port stays the detector's (closed on the way out) when a close came during
            // the probe.
            std::lock_guard<std::mutex> guard(m_printerMutex);
            if (m_closes.closedSince(closes))
                throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
            m_printer.swap(replaced);
            handedOver = m_port.release();
        }
        // The device before goes here, or once a close on another thread has let go of it.
        replaced.reset();
        const FiscalPrinterDescription row = ProtocolModels::describe(model);
        try {
            m_printer->init(model, handedOver, row.params50,
                            reinterpret_cast<const unsigned char *>(row.settingsDescription50));
        } catch (const Utils::NeedRecreateDriver &recreate) {
            if (recreate.model() == 0)
                throw Utils::Exception(LIBRVK_ERROR_ECR_MODEL_NOT_SUPPORTED, std::wstring());
            const FiscalPrinterDescription identified = ProtocolModels::describe(recreate.model());
            try {
                m_printer->init(recreate.model(), handedOver, identified.params50,
                                reinterpret_cast<const unsigned char *>(identified.settingsDescription50));
            } catch (...) {
                handedOver->close();
                throw;
            }
        }
    } catch (...) {
        close();
        throw;
    }
}

}
