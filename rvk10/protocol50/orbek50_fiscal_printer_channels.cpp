// The side channels of the protocol 5.0 device: the network tunnel through the host (created,
// removed, paused and resumed), and the attributes of a sales notice.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/ethernet_over_driver.h"
#include "transports/orbek50_low_transport.h"
#include "utils/json_log_mask.h"
#include "utils/property.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The model whose data operator channel cannot be paused by the host.
const int MODEL_WITHOUT_OFD_CHANNEL_SWITCH = 94;

}

void Orbek50FiscalPrinter::enableEthernetOverDriver(bool on)
{
    if (on) {
        if (m_tunnel)
            return;
        m_tunnel = std::make_unique<EthernetOverDriver>(m_low.get(), m_identifiedModel,
                                                        EthernetOverDriver::allowedHostsOf(settings()));
        m_low->setSystemCallback(EthernetOverDriver::CHANNEL, m_tunnel.get());
        m_tunnel->start();
        return;
    }
    if (!m_tunnel)
        return;
    m_low->setSystemCallback(EthernetOverDriver::CHANNEL, nullptr);
    m_tunnel->stop();
    m_tunnel.reset();
}

void Orbek50FiscalPrinter::disableOfdChannel(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    if (m_identifiedModel == MODEL_WITHOUT_OFD_CHANNEL_SWITCH)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    if (m_tunnel)
        m_tunnel->stop();
}

void Orbek50FiscalPrinter::enableOfdChannel(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    if (m_identifiedModel == MODEL_WITHOUT_OFD_CHANNEL_SWITCH)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    if (m_tunnel && !m_tunnel->isStarted())
        m_tunnel->start();
}

void Orbek50FiscalPrinter::writeSalesNotice(const Utils::Properties &input, Utils::Properties &,
                                            const Utils::Properties &)
{
    for (const Utils::Property *property : input) {
        const int tag = property->id();
        if (tag < 0 || tag >= 65536)
            continue;
        const Utils::CmdBuf value = property->asArrayWithEncoding(getAttributesEncoding());
        queryFiscal('b', 'S', {Orbek50Fields::text("0"), Utils::TLV(static_cast<std::uint16_t>(tag), value).encode()}, 0,
                    -1, 0, Utils::JsonLogMask::isPersonalParameter(tag));
        if (tag == 1011)
            salesNoticeMarkPending = false;
    }
}

}
