// The small operations of a protocol 2.x register: reboot, a blank line, its capability
// flags, and the network tunnel that carries its traffic to the fiscal data operator.
#include "librvk10_constants.h"
#include "fiscal_printer/receipt/item_text.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "transports/ethernet_over_driver.h"
#include "utils/bool_property.h"
#include "utils/integer_property.h"
#include "utils/mutex.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;

namespace {

constexpr std::uint32_t PAYMENT_TYPES = 10;
constexpr std::uint32_t PLATFORM_VERSION = 25;

}

OrbekFiscalPrinter::~OrbekFiscalPrinter()
{
    // The updater's thread calls into this device.
    if (m_updater)
        m_updater->stop();
    // The transport's reader must not call into a tunnel that is gone.
    enableEthernetOverDriver(false);
}

void OrbekFiscalPrinter::reboot(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    const unsigned char bytes[] = {0xCE, 0x41};
    query(CmdBuf(bytes, sizeof(bytes)), -1, 0);
}

void OrbekFiscalPrinter::lineFeed(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    const Receipt::ItemText blank;
    doPrintText(&blank);
}

void OrbekFiscalPrinter::readModelFlags(const Utils::Properties &, Utils::Properties &output, const Utils::Properties &)
{
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAP_54FZ, true));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAP_MANUAL_CLICHE_CONTROL, true));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_CAP_PAYMENTS_COUNT, PAYMENT_TYPES));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DEVICE_PLATFORM_VERSION, PLATFORM_VERSION));
}

void OrbekFiscalPrinter::disableOfdChannel(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    if (!m_tunnel)
        return;
    m_tunnel->stop();
    m_transport->setEthernetOverDriver(nullptr);
}

void OrbekFiscalPrinter::enableOfdChannel(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    if (!m_tunnel || m_tunnel->isStarted())
        return;
    m_transport->setEthernetOverDriver(m_tunnel.get());
    m_tunnel->start();
}

void OrbekFiscalPrinter::enableEthernetOverDriver(bool enable)
{
    if (enable && !m_tunnel) {
        m_tunnel = std::make_unique<EthernetOverDriver>(m_transport.get(), m_deviceModel, EthernetOverDriver::allowedHostsOf(settings()));
        m_transport->setEthernetOverDriver(m_tunnel.get());
        m_tunnel->start();
    } else if (!enable && m_tunnel) {
        m_tunnel->stop();
        m_transport->setEthernetOverDriver(nullptr);
        m_tunnel.reset();
    }
}

}
