/*
 * Runs a register emulator and keeps a device initialised on it. Construction and restart take the
 * same path: drop the old pair, start an emulator, read its settings, then build the device and
 * open a port for it. The emulator must exist first, because the connection settings come from it.
 */
#include "emulator_link.h"

#include "protocol50/orbek50_settings_catalogue.h"
#include "transports/serial_port.h"
#include "transports/tcp_port.h"
#include "utils/encodings.h"

using namespace Rvk10;

EmulatorDevice::EmulatorDevice(Link link, const std::vector<std::string> &emulatorArguments,
                               const FiscalPrinter::Orbek::Orbek50Timings &timings,
                               std::function<void(FiscalPrinter::Settings &)> adjustSettings)
    : m_link(link), m_arguments(emulatorArguments), m_adjustSettings(std::move(adjustSettings))
{
    // Set on the class, not on one device, so it comes before restart creates the device.
    FiscalPrinter::Orbek::Orbek50FiscalPrinter::setLinkTimings(timings);
    if (m_link == Serial)
        m_arguments.push_back("--pty");
    restart();
}

EmulatorDevice::~EmulatorDevice()
{
    // The device goes first, while the emulator at the other end of its link still runs.
    m_device.reset();
    m_emulator.reset();
}

void EmulatorDevice::restart()
{
    m_device.reset();
    m_emulator.reset();
    m_emulator = std::make_unique<EmulatorProcess>(m_arguments);
    open();
}

void EmulatorDevice::open()
{
    const std::string json = m_link == Tcp ? m_emulator->tcpSettings(69) : m_emulator->serialSettings(69);
    m_settings.parse(Utils::Encodings::to_wchar(json, Utils::Encodings::UTF8));
    // Applied after the parse, so its changes win, and before the device and port use the
    // settings. It runs again at each restart, as the parse does.
    if (m_adjustSettings)
        m_adjustSettings(m_settings);
    m_device = std::make_unique<FiscalPrinter::Orbek::Orbek50FiscalPrinter>(nullptr, m_settings,
                                                                             FiscalPrinter::Orbek::MarkingTable());
    Ports::AbstractPort *port = nullptr;
    if (m_link == Tcp) {
        auto *tcp = Ports::TcpPort::create(false, Ports::TcpPort::TAG);
        tcp->setHost(m_settings.IPAddress);
        tcp->setPort(m_settings.IPPort);
        port = tcp;
    } else {
        auto *serial = Ports::SerialPort::create();
        serial->setFileName(m_settings.ComFile);
        port = serial;
    }
    port->open();
    // The model's row of the model table, as the protocol detector hands it over.
    m_device->init(69, port, FiscalPrinter::Orbek::Orbek50SettingsCatalogue::parameters(69),
                   reinterpret_cast<const unsigned char *>(FiscalPrinter::Orbek::Orbek50SettingsCatalogue::description(69)));
}
